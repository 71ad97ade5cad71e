#include "common/video_output.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <filesystem>

namespace pemko::tools {
namespace {

// Small enough to open fast, large enough for every codec's block size.
const cv::Size kTrialSize(64, 64);

int FourccFor(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  if (extension == ".avi") return cv::VideoWriter::fourcc('M', 'J', 'P', 'G');
  if (extension == ".mp4" || extension == ".m4v" || extension == ".mov") {
    return cv::VideoWriter::fourcc('m', 'p', '4', 'v');
  }
  if (extension == ".mkv") return cv::VideoWriter::fourcc('F', 'F', 'V', '1');
  return 0;
}

bool HoldsFrames(const std::string& path, long frames) {
  cv::VideoCapture capture;
  if (!capture.open(path, cv::CAP_FFMPEG)) return false;
  return std::lround(capture.get(cv::CAP_PROP_FRAME_COUNT)) == frames;
}

}  // namespace

std::string VideoExtensions() { return ".avi, .mp4, .m4v, .mov or .mkv"; }

bool VideoOutput::Open(const std::string& path, double fps, std::string& error,
                       const std::string& shown) {
  const std::string name = shown.empty() ? path : shown;
  if (path == "-") {
    error = "'-': a video cannot go to standard output";
    return false;
  }
  fourcc_ = FourccFor(path);
  if (fourcc_ == 0) {
    error = "'" + name + "': a video name must end in " + VideoExtensions();
    return false;
  }
  fps_ = fps;
  if (!file_.Open(path, error, name)) return false;
  // A FIFO's reader is waited for here, where a stop signal can end the wait; the writer's own
  // opening then finds it there.
  if (!file_.replaced()) return file_.OpenStream(error);
  // A trial opening, into the temporary file (a device or FIFO would take its header for part
  // of the video).
  cv::VideoWriter trial;
  if (!trial.open(file_.WriterPath(), cv::CAP_FFMPEG, fourcc_, fps_, kTrialSize)) {
    error = "cannot write " + name + ": no video writer opens for it at " + cv::format("%g", fps_) +
            " frames a second";
    return false;
  }
  return true;
}

bool VideoOutput::Write(const cv::Mat& frame, double fps, std::string& error) {
  if (!writer_.isOpened()) {
    size_ = frame.size();
    const double rate = fps > 0 ? fps : fps_;
    if (!writer_.open(file_.WriterPath(), cv::CAP_FFMPEG, fourcc_, rate, size_)) {
      error = "cannot write " + file_.name() + ": no video writer opens for it at " +
              cv::format("%g", rate) + " frames a second and " +
              cv::format("%d x %d", size_.width, size_.height);
      return false;
    }
  }
  if (frame.size() == size_) {
    writer_.write(frame);
  } else {
    cv::Mat scaled;
    cv::resize(frame, scaled, size_, 0, 0, cv::INTER_AREA);
    writer_.write(scaled);
  }
  ++frames_;
  return true;
}

bool VideoOutput::Commit(std::string& error) {
  writer_.release();
  if (file_.replaced() && frames_ > 0 && !HoldsFrames(file_.WriterPath(), frames_)) {
    error = "cannot write " + file_.name() + ": the video came out incomplete (is the disk full?)";
    return false;
  }
  return file_.Commit(error);
}

}  // namespace pemko::tools
