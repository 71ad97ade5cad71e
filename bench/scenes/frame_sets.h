// The frames of the Google Benchmark cases: clean scenes over the background photographs, one
// short sequence per frame size and marker count, rendered once per process.
#ifndef PEMKO_BENCH_SCENES_FRAME_SETS_H
#define PEMKO_BENCH_SCENES_FRAME_SETS_H

#include <opencv2/core.hpp>

#include <vector>

#include "scenes/scene.h"

namespace pemko::bench {

struct FrameSet {
  std::vector<cv::Mat> frames;                  // 8-bit BGR, pemko markers
  std::vector<std::vector<Placement>> truth;  // one per frame
};

// Frames in sequence order; going through them forth and back (0 .. n-1, n-2 .. 1, 0 ...) keeps
// the motion smooth for tracking.
const FrameSet& BenchFrames(cv::Size size, int markers);

// The frame index at step `step` of the forth-and-back walk through n frames.
size_t ForthAndBack(size_t step, size_t n);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_SCENES_FRAME_SETS_H
