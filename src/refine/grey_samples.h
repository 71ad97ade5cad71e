// Grey values between pixel centres: an 8-bit one-channel image read by bilinear interpolation,
// pixel centres at integer coordinates as everywhere in the library.
#ifndef PEMKO_REFINE_GREY_SAMPLES_H
#define PEMKO_REFINE_GREY_SAMPLES_H

#include <opencv2/core/core_c.h>
#include <opencv2/core/types.hpp>

#include <cmath>

namespace pemko::detail {

class GreySamples {
 public:
  explicit GreySamples(const CvMat* grey)
      : data_(grey->data.ptr), step_(grey->step), width_(grey->cols), height_(grey->rows) {}

  // Whether the four pixels around p exist.
  bool Holds(const cv::Point2d& p) const {
    return p.x >= 0 && p.y >= 0 && p.x < width_ - 1 && p.y < height_ - 1;
  }

  // The interpolated value at p; p must be held (see Holds).
  double At(const cv::Point2d& p) const {
    const int x = static_cast<int>(p.x);
    const int y = static_cast<int>(p.y);
    const double fx = p.x - x;
    const double fy = p.y - y;
    const unsigned char* row = data_ + static_cast<size_t>(y) * step_ + x;
    const double top = row[0] + fx * (row[1] - row[0]);
    const double bottom = row[step_] + fx * (row[step_ + 1] - row[step_]);
    return top + fy * (bottom - top);
  }

 private:
  const unsigned char* data_;
  int step_;
  int width_;
  int height_;
};

}  // namespace pemko::detail

#endif  // PEMKO_REFINE_GREY_SAMPLES_H
