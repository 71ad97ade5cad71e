/*
 * Runs one timed detection on a frame, first setting the detector up again when the frame size
 * differs from the last one, and reports which way it went.
 */
#include "detect/frame_detector.h"

#include <chrono>

namespace pemko::detect {

Detection FrameDetector::Detect(cv::Mat& image, bool track, bool draw) {
  // size_ starts out as 0 x 0, so the first frame counts as retargeted too.
  const bool retargeted = image.size() != size_;
  if (retargeted) {
    detector_.SetResolutionAndFOV(image.cols, image.rows, settings_.fov, settings_.minQuadArea,
                                  settings_.minQuadEdgeLength);
    if (const auto& c = settings_.calibration) {
      detector_.SetCameraIntrinsics(c->fx, c->fy, c->cx, c->cy, c->distortion);
    }
    size_ = image.size();
  }
  const bool tracked = track && !retargeted;
  // Only a header over the pixels of `image`, not a copy, so drawing lands in the caller's image.
  IplImage frame = cvIplImage(image);
  const auto start = std::chrono::steady_clock::now();
  if (tracked) {
    detector_.DetectTrackMarkers(&frame, settings_.useSegments, settings_.keepThreshold,
                                 settings_.updateThreshold, draw);
  } else {
    detector_.DetectMarkers(&frame, settings_.useSegments, draw);
  }
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - start;
  return {elapsed.count(), retargeted, tracked};
}

}  // namespace pemko::detect
