// The floor: grey conversion, the adaptive threshold and contour extraction, with the
// arguments of pemko's own pipeline. Every detector of this design does at least this much.
#ifndef PEMKO_BENCH_COMPARE_FLOOR_H
#define PEMKO_BENCH_COMPARE_FLOOR_H

#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>

#include "compare/detectors.h"

namespace pemko::bench {

class Floor {
 public:
  explicit Floor(cv::Size size);
  ~Floor();
  Floor(const Floor&) = delete;
  Floor& operator=(const Floor&) = delete;

  // The number of contours of the frame (8-bit BGR of the floor's size).
  int Run(const cv::Mat& bgr);

 private:
  cv::Mat grey_;
  cv::Mat binary_;
  CvMemStorage* storage_;
};

// The floor as a run of the comparison, on the frames of one marker kind.
DetectorRun FloorRun(cv::Size size, MarkerKind kind);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_COMPARE_FLOOR_H
