// The detectors of the comparison behind one face: a frame in, marker ids and corners out.
#ifndef PEMKO_BENCH_COMPARE_DETECTORS_H
#define PEMKO_BENCH_COMPARE_DETECTORS_H

#include <opencv2/core.hpp>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "scenes/marker_cells.h"
#include "scoring/scoring.h"

namespace pemko::bench {

struct DetectorRun {
  std::string name;
  MarkerKind kind;        // the markers it looks for
  bool tracking = false;  // keeps state from frame to frame: frames go in sequence order
  bool pemkoOrder = false;  // corners in pemko's order (corner 0 top-right of the upright code)
  bool floor = false;  // the floor: reports one pseudo-detection whose id is the contour count
  std::function<void()> reset;  // forget the previous frames (before a new sequence)
  std::function<void(const cv::Mat& bgr, Detections& out)> detect;
};

// Every detector of the comparison, configured for frames of `size`, single-threaded:
// pemko's approximation and segment paths, each also with tracking (the host's thresholds
// 0.03 and 0.2), with best-fit poses and again with the upright-jitter rule; OpenCV's aruco with
// default parameters and with sub-pixel corner refinement, AprilTag tag36h11 with decimation 1
// and 2, each without and with its pose step.
std::vector<DetectorRun> ComparisonDetectors(cv::Size size);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_COMPARE_DETECTORS_H
