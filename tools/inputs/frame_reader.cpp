/*
 * Reads images, folders, videos and cameras and hands their frames to one callback. ReadFrames
 * picks the reader by the kind of input; still images go through DecodeImageFile, videos and
 * cameras share ReadCapture once opened. A handler that returns false ends the reading with
 * kStopped. Decoder calls run under QuietStderr, and problems are reported through results, the
 * error string or the skip handler instead.
 */
#include "inputs/frame_reader.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "inputs/jpeg_end.h"
#include "inputs/pixel_limit.h"
#include "inputs/quiet_stderr.h"
#include "inputs/video_containers_only.h"

namespace pemko::tools {

namespace {

// An empty file name marks a camera, as in Frame::file.
std::string Source(const std::string& file) { return file.empty() ? "camera" : "'" + file + "'"; }

bool ReadCaptureFrame(cv::VideoCapture& capture, cv::Mat& image) {
  // Lasts for this one read, so that warnings the frame handler prints are not silenced.
  QuietStderr quiet;
  return capture.read(image) && !image.empty();
}

// Captures may deliver grey or four-channel frames; the detector wants BGR.
cv::Mat ToBgr(const cv::Mat& image) {
  // Shares its pixels with the capture's image, which the next read may overwrite; a handler that
  // keeps a frame must clone it.
  if (image.channels() == 3) return image;
  cv::Mat bgr;
  cv::cvtColor(image, bgr, image.channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
  return bgr;
}

ReadResult ReadImage(const Input& input, const FrameHandler& onFrame) {
  const DecodedImage decoded = DecodeImageFile(input.path);
  const Frame frame{decoded.image, input.path, 0, 1, true, 0, decoded.truncated};
  return onFrame(frame) ? ReadResult::kDone : ReadResult::kStopped;
}

// A frame's position is its place in the folder's list, skipped files included, while `first`
// marks the first one handed on. If file 0 is skipped, file 1 arrives with position 1 and first =
// true.
ReadResult ReadFolder(const Input& input, const FrameHandler& onFrame, const SkipHandler& onSkip) {
  const long total = static_cast<long>(input.images.size());
  bool first = true;
  for (long i = 0; i < total; ++i) {
    const std::string& file = input.images[static_cast<std::size_t>(i)];
    // Looks only at the file's signature, so other files are passed over without a decoding
    // attempt.
    if (!cv::haveImageReader(file)) {
      onSkip(file, "not an image");
      continue;
    }
    const DecodedImage decoded = DecodeImageFile(file);
    if (decoded.image.empty()) {
      onSkip(file, DecodeFailure(decoded));
      continue;
    }
    if (!onFrame(Frame{decoded.image, file, i, total, first, 0, decoded.truncated})) {
      return ReadResult::kStopped;
    }
    first = false;
  }
  return ReadResult::kDone;
}

// A stream may change its frame size on the way; each frame is held to the limit.
ReadResult ReadCapture(cv::VideoCapture& capture, const std::string& file,
                       const FrameHandler& onFrame, std::string& error) {
  const double count = capture.get(cv::CAP_PROP_FRAME_COUNT);
  // A count of zero or less, as from a live source, becomes -1 for unknown; a negative frame rate
  // likewise becomes 0 below.
  const long total = count > 0 ? static_cast<long>(count) : -1;
  const double fps = std::max(capture.get(cv::CAP_PROP_FPS), 0.0);
  cv::Mat image;
  // The first read that fails or gives an empty image ends the loop, and the result is kDone.
  for (long position = 0; ReadCaptureFrame(capture, image); ++position) {
    // Checked before ToBgr, so an oversized frame is neither converted nor handed on.
    if (image.total() > MaxImagePixels()) {
      error = Source(file) + ": frame " + std::to_string(position) + " is " + PixelLimitText();
      return ReadResult::kFailed;
    }
    if (!onFrame(Frame{ToBgr(image), file, position, total, position == 0, fps})) {
      return ReadResult::kStopped;
    }
  }
  return ReadResult::kDone;
}

}  // namespace

// The whole file is read into memory first, so the check for the JPEG's end and the decoder see
// the same bytes.
DecodedImage DecodeImageFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  DecodedImage decoded;
  if (bytes.empty()) return decoded;  // unreadable or empty: no image
  decoded.truncated =
      IsJpeg(bytes.data(), bytes.size()) && !JpegHasItsEnd(bytes.data(), bytes.size());
  QuietStderr quiet;
  // A header claiming a size beyond the decoders' limits makes OpenCV throw rather than fail.
  try {
    decoded.image = cv::imdecode(bytes, cv::IMREAD_COLOR);
  } catch (const cv::Exception& e) {
    // Leaves the image empty, which is how callers recognise a failure; tooLarge then tells the
    // size limit from other errors.
    decoded.image.release();
    decoded.tooLarge = IsSizeLimitError(e);
  }
  return decoded;
}

std::string DecodeFailure(const DecodedImage& decoded) {
  return decoded.tooLarge ? "cannot decode image: " + PixelLimitText() : "cannot decode image";
}

std::string FrameSizeBeyondLimit(const cv::VideoCapture& capture) {
  const double width = capture.get(cv::CAP_PROP_FRAME_WIDTH);
  const double height = capture.get(cv::CAP_PROP_FRAME_HEIGHT);
  // An unknown size reported as 0 passes here; ReadCapture still measures each frame. Multiplying
  // as doubles avoids integer overflow.
  if (!(width * height > static_cast<double>(MaxImagePixels()))) return {};
  return cv::format("frames of %.0f x %.0f, ", width, height) + PixelLimitText();
}

// Both guards last until the open has returned.
bool OpenVideoFile(const std::string& path, cv::VideoCapture& capture) {
  QuietStderr quiet;
  VideoContainersOnly containers;
  return capture.open(path, cv::CAP_FFMPEG);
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
      // Turns away a video by its declared size before any frame is decoded.
      if (const std::string beyond = FrameSizeBeyondLimit(capture); !beyond.empty()) {
        error = "'" + input.path + "': " + beyond;
        return ReadResult::kFailed;
      }
      return ReadCapture(capture, input.path, onFrame, error);
    }
    case InputKind::kCamera: {
      cv::VideoCapture capture;
      // The lambda confines QuietStderr to the two opening attempts; the second backend is tried
      // only when the first fails.
      const bool opened = [&] {
        QuietStderr quiet;
        // V4L2 first, then GStreamer: the other backends probe USB and FireWire buses at length
        // (and leak while doing so) before they give up.
        return capture.open(input.camera, cv::CAP_V4L2) ||
               capture.open(input.camera, cv::CAP_GSTREAMER);
      }();
      if (!opened) {
        error = "camera " + std::to_string(input.camera) + ": cannot open";
        return ReadResult::kFailed;
      }
      // The empty name makes ReadCapture's messages and frames refer to a camera.
      return ReadCapture(capture, std::string(), onFrame, error);
    }
  }
  return ReadResult::kDone;
}

}  // namespace pemko::tools
