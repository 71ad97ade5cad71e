// The warp of code reading: a perspective warp of an 8-bit one-channel frame with bilinear
// interpolation and a black constant border, giving bit for bit what OpenCV 4.6's
// cvWarpPerspective(src, dst, transform, CV_INTER_LINEAR + CV_WARP_FILL_OUTLIERS, 0) gives.
// It exists for speed, as code reading warps every candidate quad: about twice as fast, mostly by
// leaving out OpenCV's per-pixel guards where they cannot change a coordinate and by gathering
// the taps straight into vectors.
#ifndef PEMKO_DETECTOR_DECODING_CODE_IMAGE_WARP_H
#define PEMKO_DETECTOR_DECODING_CODE_IMAGE_WARP_H

#include <opencv2/core.hpp>

namespace pemko::detail {

// The darkest and brightest pixel values of an image.
struct GreyRange {
  int darkest;
  int brightest;
};

// Warps `src` into `dst` with the 3 x 3 transform that maps source points to destination points,
// and returns the grey range of `dst`. Both are CV_8UC1, `dst` already of its final size, and
// neither reaches 32767 pixels in width or height (OpenCV refuses such images).
GreyRange WarpPerspectiveBilinear(const cv::Mat& src, cv::Mat& dst, const cv::Matx33f& transform);

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_DECODING_CODE_IMAGE_WARP_H
