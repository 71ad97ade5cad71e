// A video written frame by frame, by the rules of OutputFile. The format follows the extension
// of the name as given: .avi Motion JPEG, .mp4 / .m4v / .mov MPEG-4 part 2, .mkv lossless FFV1.
#ifndef PEMKO_TOOLS_COMMON_VIDEO_OUTPUT_H
#define PEMKO_TOOLS_COMMON_VIDEO_OUTPUT_H

#include <opencv2/core/mat.hpp>
#include <opencv2/videoio.hpp>

#include <string>

#include "common/output_file.h"

namespace pemko::tools {

// The extensions a video output may have, for messages: ".avi, .mp4, .m4v, .mov or .mkv".
std::string VideoExtensions();

class VideoOutput {
 public:
  // Checks the name's extension and, for a file to be replaced, that a writer opens for it at
  // `fps`, so that a bad name or rate stops a run before its first frame. Messages name the
  // video `shown` when given, else `path`.
  bool Open(const std::string& path, double fps, std::string& error, const std::string& shown = {});

  // The first frame sets the size, and `fps` when positive the rate (else the one of Open);
  // frames of another size are scaled to the first one's.
  bool Write(const cv::Mat& frame, double fps, std::string& error);

  // Closes the video and moves it into place. A replaced file is read back first: the writer
  // reports no write error, so a full disk would otherwise leave a cut-off video unnoticed.
  bool Commit(std::string& error);
  // As OutputFile's.
  void Undo() { file_.Undo(); }

  long frames() const { return frames_; }

 private:
  OutputFile file_;
  cv::VideoWriter writer_;
  int fourcc_ = 0;
  double fps_ = 0;
  cv::Size size_;
  long frames_ = 0;
};

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_COMMON_VIDEO_OUTPUT_H
