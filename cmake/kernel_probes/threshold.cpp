// Exits 0 when the local-mean threshold gives cvAdaptiveThreshold's image bit for bit.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include "detector/candidates/local_mean_threshold.h"

// Thresholds blurred noise of four sizes under four settings both ways. One set of buffers serves
// all the calls, so contents left over from a larger image or window would show up as a
// difference.
int main() {
  pemko::detail::ThresholdBuffers buffers;
  const cv::Size sizes[] = {{1, 1}, {97, 13}, {17, 45}, {641, 479}};
  // Window side, then offset. The sides are odd, as cvAdaptiveThreshold requires, and 181 is wider
  // than three of the images.
  const int settings[][2] = {{31, 5}, {3, 5}, {61, -4}, {181, 12}};
  cv::RNG rng(7);
  for (const cv::Size& size : sizes) {
    cv::Mat gray(size, CV_8UC1);
    rng.fill(gray, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(gray, gray, cv::Size(5, 5), 1.5);
    for (const auto& s : settings) {
      cv::Mat expected(size, CV_8UC1), actual(size, CV_8UC1);
      CvMat in = cvMat(gray), out = cvMat(expected), ours = cvMat(actual);
      cvAdaptiveThreshold(&in, &out, 255, CV_ADAPTIVE_THRESH_MEAN_C, CV_THRESH_BINARY_INV, s[0],
                          s[1]);
      pemko::detail::ThresholdBelowLocalMean(&in, &ours, s[0], s[1], buffers);
      if (cv::countNonZero(expected != actual) != 0) return 1;
    }
  }
  return 0;
}
