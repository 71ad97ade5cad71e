/*
 * Simulates a moving camera by sliding a frame-sized window over enlarged photographs, 600 frames
 * on each in turn, or over plain grey when there are none.
 */
#include "scenes/panning_video.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace pemko::bench {

PanningVideo::PanningVideo(const std::vector<cv::Mat>& photos, cv::Size size) : size_(size) {
  for (const cv::Mat& photo : photos) {
    // The larger factor leaves at least 1.6 frames in both directions, so there is room to pan.
    const double scale = std::max(1.6 * size.width / photo.cols, 1.6 * size.height / photo.rows);
    cv::Mat scaled;
    cv::resize(photo, scaled, cv::Size(), scale, scale, cv::INTER_AREA);
    scenes_.push_back(scaled);
  }
  if (scenes_.empty()) scenes_.push_back(cv::Mat(size * 2, CV_8UC3, cv::Scalar::all(128)));
}

cv::Mat PanningVideo::Frame(long t) const {
  const cv::Mat& scene = scenes_[static_cast<std::size_t>(t / 600) % scenes_.size()];
  const double phase = static_cast<double>(t % 600) / 300;
  // Rises from 0 to 1 and falls back: t = 150 and t = 450 both give 0.5.
  const double s = phase < 1 ? phase : 2 - phase;
  const int x = static_cast<int>(s * (scene.cols - size_.width));
  const int y = static_cast<int>((1 - s) * (scene.rows - size_.height));
  // A view into the stored scene, not a copy; drawing on it would change later frames.
  return scene(cv::Rect(x, y, size_.width, size_.height));
}

}  // namespace pemko::bench
