#include "detect/overlay_writer.h"

#include <opencv2/highgui.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <iostream>

#include "detect/display.h"

namespace pemko::detect {

namespace {

const char* const kWindow = kTool;
constexpr int kEscape = 27;

int FourccFor(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  if (extension == ".mp4" || extension == ".m4v" || extension == ".mov") {
    return cv::VideoWriter::fourcc('m', 'p', '4', 'v');
  }
  if (extension == ".mkv") return cv::VideoWriter::fourcc('F', 'F', 'V', '1');  // lossless
  return cv::VideoWriter::fourcc('M', 'J', 'P', 'G');
}

}  // namespace

bool OverlayWriter::Open(const Options& options, std::string& error) {
  if (!options.overlayFolder.empty()) {
    folder_ = std::make_unique<StagedFolder>();
    if (!folder_->Create(options.overlayFolder, error)) return false;
  }
  if (!options.overlayVideo.empty()) {
    if (!CheckFileTarget(options.overlayVideo, error)) return false;
    video_ = std::make_unique<tools::TemporaryFile>(options.overlayVideo);
    if (!video_->Create(error)) return false;
  }
  defaultFps_ = options.overlayFps;
  if (options.show) {
    window_ = DisplayReachable();
    if (!window_) std::cerr << kTool << ": --show: no display, no window\n";
  }
  return true;
}

bool OverlayWriter::WriteVideoFrame(const cv::Mat& annotated, double fps, std::string& error) {
  if (!writer_.isOpened()) {
    videoSize_ = annotated.size();
    const double rate = fps > 0 ? fps : defaultFps_;
    const std::string path = video_->Path().string();
    if (!writer_.open(path, cv::CAP_FFMPEG, FourccFor(path), rate, videoSize_)) {
      error = "cannot write video " + path;
      return false;
    }
  }
  if (annotated.size() == videoSize_) {
    writer_.write(annotated);
  } else {
    cv::Mat scaled;
    cv::resize(annotated, scaled, videoSize_, 0, 0, cv::INTER_AREA);
    writer_.write(scaled);
  }
  return true;
}

bool OverlayWriter::Write(const cv::Mat& annotated, const std::string& name, double fps,
                          std::string& error) {
  if (folder_) {
    const std::string path = folder_->StagingPath(name);
    if (!cv::imwrite(path, annotated)) {
      error = "cannot write image " + path;
      return false;
    }
  }
  if (video_ && !WriteVideoFrame(annotated, fps, error)) return false;
  if (window_) {
    cv::imshow(kWindow, annotated);
    const int key = cv::waitKey(1) & 0xFF;
    if (key == 'q' || key == kEscape) stopRequested_ = true;
  }
  return true;
}

bool OverlayWriter::Commit(std::string& error) {
  if (window_) cv::destroyWindow(kWindow);
  if (folder_ && !folder_->Commit(error)) return false;
  if (video_) {
    writer_.release();
    if (!video_->Commit(error)) return false;
  }
  return true;
}

}  // namespace pemko::detect
