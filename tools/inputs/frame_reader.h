// Frames of one input, in order, as 8-bit BGR images.
#ifndef PEMKO_TOOLS_INPUTS_FRAME_READER_H
#define PEMKO_TOOLS_INPUTS_FRAME_READER_H

#include <opencv2/core/mat.hpp>
#include <opencv2/videoio.hpp>

#include <functional>
#include <string>

#include "inputs/inputs.h"

namespace pemko::tools {

struct Frame {
  cv::Mat image;     // 8-bit, three channels, BGR
  std::string file;  // the image file, or the video file; empty for a camera
  long position;     // frame number in a video or camera stream, file number in a folder
  long total;        // frames (or files) of the input when known, else -1
  bool first;        // the first frame of its input
  double fps;        // frame rate of a video or camera when known, else 0
  bool truncated = false;  // a JPEG cut short: decoded, but its missing part is grey
};

struct DecodedImage {
  cv::Mat image;  // 8-bit BGR; empty when the file does not decode
  bool truncated = false;  // a JPEG cut short: decoded, but its missing part is grey
  bool tooLarge = false;   // its header claims more than the decoders' limit
};

// Decodes an image file, within the tools' pixel limit.
DecodedImage DecodeImageFile(const std::string& file);

// Why `decoded` holds no image, for messages: "cannot decode image", and the limit when it was
// beyond it.
std::string DecodeFailure(const DecodedImage& decoded);

// A message naming the limit when the frames of `capture` are larger than it; empty otherwise.
std::string FrameSizeBeyondLimit(const cv::VideoCapture& capture);

// Opens a video file with FFmpeg, through the demuxers of video containers only.
bool OpenVideoFile(const std::string& path, cv::VideoCapture& capture);

enum class ReadResult { kDone, kStopped, kFailed };

using FrameHandler = std::function<bool(const Frame&)>;  // false stops the reading
using SkipHandler = std::function<void(const std::string& file, const std::string& reason)>;

// Hands every frame of `input` to `onFrame`. Files of a folder that are no images, or that do not
// decode, go to `onSkip` instead. kFailed (with `error` set) when a video or camera does not
// open or gives a frame beyond the pixel limit.
ReadResult ReadFrames(const Input& input, const FrameHandler& onFrame, const SkipHandler& onSkip,
                      std::string& error);

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_INPUTS_FRAME_READER_H
