/*
 * Derives focal length, principal point and matrix from either fov or the calibrated values, and
 * projects points with the result.
 */
#include "render/camera.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>

namespace pemko::render {

bool Camera::Distorted() const {
  return std::any_of(distortion.begin(), distortion.end(), [](double d) { return d != 0; });
}

Camera Camera::Pinhole() const {
  Camera pinhole = *this;
  pinhole.distortion.clear();
  return pinhole;
}

double Camera::Focal() const { return Calibrated() ? fx : static_cast<float>(fov * width); }

cv::Point2d Camera::PrincipalPoint() const {
  return Calibrated() ? cv::Point2d(cx, cy) : cv::Point2d(0.5 * width, 0.5 * height);
}

cv::Matx33d Camera::Matrix() const {
  const double f = Focal();
  const cv::Point2d c = PrincipalPoint();
  return {f, 0, c.x, 0, Calibrated() ? fy : f, c.y, 0, 0, 1};
}

cv::Point2d ProjectCameraPoint(const Camera& camera, const cv::Point3d& point) {
  const cv::Matx33d k = camera.Matrix();
  // The plain division needs a point with z other than 0; coefficients that are all zero take this
  // path too.
  if (!camera.Distorted()) {
    return {k(0, 0) * point.x / point.z + k(0, 2), k(1, 1) * point.y / point.z + k(1, 2)};
  }
  std::vector<cv::Point2d> image;
  // Zero rotation and translation, because the point is already in the camera frame.
  cv::projectPoints(std::vector<cv::Point3d>{point}, cv::Vec3d(), cv::Vec3d(), k,
                    camera.distortion, image);
  return image[0];
}

}  // namespace pemko::render
