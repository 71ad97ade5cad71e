/*
 * Delivers the frames of an image, a folder, a video or a camera to one callback, in order and on
 * the caller's thread. ReadFrames picks the reader by the input's kind; videos and cameras share
 * ReadCapture once they are open. A callback that returns false ends the run as kStopped, while
 * kFailed, with a text in the error, is for a capture that does not open.
 */
#include "common/frame_reader.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace pemko::tools {

namespace {

const int kTextCodec = cv::VideoWriter::fourcc('a', 'n', 's', 'i');

// Captures may deliver grey or four-channel frames; the detector wants BGR.
cv::Mat ToBgr(const cv::Mat& image) {
  // No copy: the result shares its pixels with the argument. ReadCapture reads into the same Mat
  // again, so a handler that keeps a frame must clone it.
  if (image.channels() == 3) return image;
  cv::Mat bgr;
  cv::cvtColor(image, bgr, image.channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
  return bgr;
}

ReadResult ReadImage(const Input& input, const FrameHandler& onFrame) {
  Frame frame{cv::imread(input.path, cv::IMREAD_COLOR), input.path, 0, 1, true};
  return onFrame(frame) ? ReadResult::kDone : ReadResult::kStopped;
}

ReadResult ReadFolder(const Input& input, const FrameHandler& onFrame, const SkipHandler& onSkip) {
  const long total = static_cast<long>(input.images.size());
  bool first = true;
  for (long i = 0; i < total; ++i) {
    const std::string& file = input.images[static_cast<std::size_t>(i)];
    // Looks at the file's signature, not its extension, so that other files and damaged images get
    // different reasons.
    if (!cv::haveImageReader(file)) {
      onSkip(file, "not an image");
      continue;
    }
    cv::Mat image = cv::imread(file, cv::IMREAD_COLOR);
    if (image.empty()) {
      onSkip(file, "cannot decode image");
      continue;
    }
    // Skipped files still use up a position: if file 0 is skipped, file 1 arrives as position 1,
    // yet with the first flag set.
    if (!onFrame(Frame{image, file, i, total, first})) return ReadResult::kStopped;
    first = false;
  }
  return ReadResult::kDone;
}

ReadResult ReadCapture(cv::VideoCapture& capture, const std::string& file,
                       const FrameHandler& onFrame) {
  const double count = capture.get(cv::CAP_PROP_FRAME_COUNT);
  // -1 stands for an unknown length, as when a capture reports no frame count.
  const long total = count > 0 ? static_cast<long>(count) : -1;
  cv::Mat image;
  for (long position = 0; capture.read(image) && !image.empty(); ++position) {
    if (!onFrame(Frame{ToBgr(image), file, position, total, position == 0})) {
      return ReadResult::kStopped;
    }
  }
  return ReadResult::kDone;
}

}  // namespace

bool OpenVideoFile(const std::string& path, cv::VideoCapture& capture) {
  if (!capture.open(path, cv::CAP_FFMPEG)) return false;
  // FFmpeg can open a file and still give it this codec; such a capture is closed and counts as
  // not opened.
  if (static_cast<int>(capture.get(cv::CAP_PROP_FOURCC)) != kTextCodec) return true;
  capture.release();
  return false;
}

ReadResult ReadFrames(const Input& input, const FrameHandler& onFrame, const SkipHandler& onSkip,
                      std::string& error) {
  switch (input.kind) {
    case InputKind::kImage:
      return ReadImage(input, onFrame);
    case InputKind::kFolder:
      return ReadFolder(input, onFrame, onSkip);
    case InputKind::kVideo: {
      cv::VideoCapture capture;
      if (!OpenVideoFile(input.path, capture)) {
        error = "'" + input.path + "': cannot open video";
        return ReadResult::kFailed;
      }
      return ReadCapture(capture, input.path, onFrame);
    }
    case InputKind::kCamera: {
      cv::VideoCapture capture(input.camera);
      if (!capture.isOpened()) {
        error = "camera " + std::to_string(input.camera) + ": cannot open";
        return ReadResult::kFailed;
      }
      return ReadCapture(capture, std::string(), onFrame);
    }
  }
  return ReadResult::kDone;
}

}  // namespace pemko::tools
