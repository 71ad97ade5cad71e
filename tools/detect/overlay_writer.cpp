/*
 * Passes each annotated frame to the outputs that Open set up: a PNG folder, a video, a window. An
 * output that was not asked for stays null or false; Write passes over it and the commit calls
 * count it as done. Files reach their final place only through the commits.
 */
#include "detect/overlay_writer.h"

#include <opencv2/highgui.hpp>
#include <opencv2/imgcodecs.hpp>

#include <iostream>
#include <string_view>
#include <vector>

#include "detect/display.h"

namespace pemko::detect {

namespace {

const char* const kWindow = kTool;
constexpr int kEscape = 27;

}  // namespace

bool OverlayWriter::Open(const Options& options, std::string& error) {
  if (!options.overlayFolder.empty()) {
    folder_ = std::make_unique<tools::OutputFolder>(kTool);
    if (!folder_->Create(options.overlayFolder, error)) return false;
  }
  if (!options.overlayVideo.empty()) {
    video_ = std::make_unique<tools::VideoOutput>();
    if (!video_->Open(options.overlayVideo, options.overlayFps, error)) return false;
  }
  if (options.show) {
    // A missing display costs only the window: the run goes on, and Open still succeeds.
    window_ = DisplayReachable();
    if (!window_) std::cerr << kTool << ": --show: no display, no window\n";
  }
  return true;
}

bool OverlayWriter::Write(const cv::Mat& annotated, const std::string& name, double fps,
                          std::string& error) {
  if (folder_) {
    std::vector<uchar> png;
    if (!cv::imencode(".png", annotated, png)) {
      error = "cannot encode " + folder_->Shown(name);
      return false;
    }
    if (!folder_->Write(
            name, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error)) {
      return false;
    }
  }
  if (video_ && !video_->Write(annotated, fps, error)) return false;
  if (window_) {
    cv::imshow(kWindow, annotated);
    // waitKey also lets HighGUI handle its events, without which the window would not be painted.
    // The mask turns -1, no key, into 255, which matches neither key.
    const int key = cv::waitKey(1) & 0xFF;
    if (key == 'q' || key == kEscape) stopRequested_ = true;
  }
  return true;
}

bool OverlayWriter::CommitVideo(std::string& error) {
  if (window_) cv::destroyWindow(kWindow);
  return !video_ || video_->Commit(error);
}

bool OverlayWriter::CommitFolder(std::string& error) { return !folder_ || folder_->Commit(error); }

void OverlayWriter::UndoVideo() {
  if (video_) video_->Undo();
}

}  // namespace pemko::detect
