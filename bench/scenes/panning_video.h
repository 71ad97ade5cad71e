// A marker-free video: a camera panning across the background photographs.
#ifndef PEMKO_BENCH_SCENES_PANNING_VIDEO_H
#define PEMKO_BENCH_SCENES_PANNING_VIDEO_H

#include <opencv2/core.hpp>

#include <vector>

namespace pemko::bench {

// Each photograph is scaled so that the frame covers a part of it, and crossed in 600 frames on
// a diagonal sweep and back; then the next photograph follows. Without photographs the video is
// a plain grey.
class PanningVideo {
 public:
  PanningVideo(const std::vector<cv::Mat>& photos, cv::Size size);

  // Frame t, a view into the scaled photograph (8-bit BGR).
  cv::Mat Frame(long t) const;

 private:
  cv::Size size_;
  std::vector<cv::Mat> scenes_;
};

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_SCENES_PANNING_VIDEO_H
