// One pemko::Detector driven frame by frame: re-targeted whenever the frame size changes, timed.
#ifndef PEMKO_TOOLS_DETECT_FRAME_DETECTOR_H
#define PEMKO_TOOLS_DETECT_FRAME_DETECTOR_H

#include <opencv2/core/mat.hpp>

#include <optional>

#include "common/calibration.h"
#include "pemko.h"

namespace pemko::detect {

struct DetectionSettings {
  bool useSegments = false;
  double fov = 0.86;
  double minQuadArea = 400;  // for 1280 x 720
  double minQuadEdgeLength = 10;
  double keepThreshold = 0.03;
  double updateThreshold = 0.2;
  std::optional<tools::Calibration> calibration;  // the focal factor's camera when unset
  bool refineCorners = false;
};

struct Detection {
  double milliseconds;  // the detection call alone (with its drawing when asked to draw)
  bool retargeted;      // the frame size changed, so camera model and thresholds changed too
  bool tracked;
};

class FrameDetector {
 public:
  explicit FrameDetector(const DetectionSettings& settings) : settings_(settings) {
    detector_.SetCornerRefinement(settings.refineCorners);
  }

  // Finds the markers of `image` (8-bit BGR) and, with `draw`, draws them into it. Tracking is
  // done when asked for, except on a frame of a new size: markers of another size are no guide.
  Detection Detect(cv::Mat& image, bool track, bool draw);

  const Detector& detector() const { return detector_; }

 private:
  DetectionSettings settings_;
  Detector detector_;
  cv::Size size_;
};

}  // namespace pemko::detect

#endif  // PEMKO_TOOLS_DETECT_FRAME_DETECTOR_H
