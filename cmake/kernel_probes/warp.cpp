// Exits 0 when the code-image warp gives cvWarpPerspective's image bit for bit on random quads.
#include <opencv2/core.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include "detector/decoding/code_image_warp.h"

// Warps random quads of a noise frame to a 90 x 90 image with both functions, using one matrix for
// each pair.
int main() {
  cv::RNG rng(11);
  cv::Mat frame(480, 640, CV_8UC1);
  rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
  const CvPoint2D32f code[4] = {{0, 0}, {90, 0}, {90, 90}, {0, 90}};
  for (int i = 0; i < 300; ++i) {
    CvPoint2D32f quad[4];
    // Centres lie up to 50 pixels outside the frame, so the zero fill is compared too.
    const float cx = rng.uniform(-50.f, 690.f), cy = rng.uniform(-50.f, 530.f);
    const float side = rng.uniform(5.f, 300.f);
    for (int k = 0; k < 4; ++k) {
      // Neighbouring corners stay at least pi/2 - 0.6, about 0.97 radians, apart on the circle,
      // which keeps their order.
      const float angle = static_cast<float>(CV_PI / 2 * k) + rng.uniform(-0.3f, 0.3f);
      quad[k] = cvPoint2D32f(cx + side * std::cos(angle), cy + side * std::sin(angle));
    }
    cv::Matx33f transform;
    CvMat header = cvMat(3, 3, CV_32FC1, transform.val);
    // The header shares transform's storage, so this call fills the matrix passed below.
    cvGetPerspectiveTransform(quad, code, &header);
    cv::Mat expected(90, 90, CV_8UC1), actual(90, 90, CV_8UC1);
    CvMat in = cvMat(frame), out = cvMat(expected);
    cvWarpPerspective(&in, &out, &header, CV_INTER_LINEAR + CV_WARP_FILL_OUTLIERS, cvScalarAll(0));
    pemko::detail::WarpPerspectiveBilinear(frame, actual, transform);
    if (cv::countNonZero(expected != actual) != 0) return 1;
  }
  return 0;
}
