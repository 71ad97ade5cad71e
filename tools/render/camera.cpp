#include "render/camera.h"

namespace pemko::render {

double Camera::Focal() const { return static_cast<float>(fov * width); }

cv::Point2d Camera::PrincipalPoint() const { return {0.5 * width, 0.5 * height}; }

cv::Matx33d Camera::Matrix() const {
  const double f = Focal();
  const cv::Point2d c = PrincipalPoint();
  return {f, 0, c.x, 0, f, c.y, 0, 0, 1};
}

}  // namespace pemko::render
