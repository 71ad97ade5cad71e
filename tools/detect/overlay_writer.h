// The annotated frames: PNGs in a folder, a video, a window, or any of them together.
#ifndef PEMKO_TOOLS_DETECT_OVERLAY_WRITER_H
#define PEMKO_TOOLS_DETECT_OVERLAY_WRITER_H

#include <opencv2/core/mat.hpp>

#include <memory>
#include <string>
#include <vector>

#include "common/video_output.h"
#include "detect/options.h"
#include "common/output_folder.h"

namespace pemko::detect {

class OverlayWriter {
 public:
  // Creates the staged outputs the options ask for; a window only where there is a display
  // (otherwise a note on stderr says so).
  bool Open(const Options& options, std::string& error);

  // Whether any frame needs drawing.
  bool wanted() const { return folder_ || video_ || window_; }

  // `name` is the PNG's file name; `fps` the input's frame rate (0: unknown), which the video
  // takes from its first frame. Frames of another size than the first are scaled to it in the
  // video. False with `error` set when a file cannot be written.
  bool Write(const cv::Mat& annotated, const std::string& name, double fps, std::string& error);

  // Whether the window asked to stop (q or Esc).
  bool stopRequested() const { return stopRequested_; }

  // Moves the outputs into place, the video first: its check is the one likely to fail.
  bool CommitVideo(std::string& error);
  bool CommitFolder(std::string& error);
  // After CommitVideo, when a later output failed: the video's earlier file comes back, or the
  // new video goes.
  void UndoVideo();

 private:
  std::unique_ptr<tools::OutputFolder> folder_;
  std::unique_ptr<tools::VideoOutput> video_;
  bool window_ = false;
  bool stopRequested_ = false;
};

}  // namespace pemko::detect

#endif  // PEMKO_TOOLS_DETECT_OVERLAY_WRITER_H
