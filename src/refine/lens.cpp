/*
 * Maps points both ways between the distorted image and a distortion-free camera with the same
 * intrinsics. The constructor copies the camera model, and when every coefficient is zero both
 * mappings return without touching the points.
 */
#include "refine/lens.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>

namespace pemko::detail {
namespace {

// Strong barrel distortion needs more than OpenCV's default five steps to invert.
const cv::TermCriteria kInversion(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 1e-9);

}  // namespace

Lens::Lens(const CvMat* cameraMatrix, const CvMat* distortionCoeffs) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) intrinsics_(r, c) = cvmGet(cameraMatrix, r, c);
  }
  for (int i = 0; i < distortionCoeffs->cols; ++i) {
    distortion_.push_back(cvmGet(distortionCoeffs, 0, i));
  }
  bends_ = std::any_of(distortion_.begin(), distortion_.end(), [](double d) { return d != 0; });
}

void Lens::Straighten(std::vector<cv::Point2d>& points) const {
  if (!bends_ || points.empty()) return;
  // The input is a copy because the result overwrites the same vector. Passing the intrinsics
  // again as the new camera matrix gives pixels instead of normalised coordinates.
  cv::undistortPoints(std::vector<cv::Point2d>(points), points, intrinsics_, distortion_,
                      cv::noArray(), intrinsics_, kInversion);
}

void Lens::Bend(std::vector<cv::Point2d>& points) const {
  if (!bends_ || points.empty()) return;
  const cv::Matx33d inverse = intrinsics_.inv();
  std::vector<cv::Point3d> rays;
  for (const cv::Point2d& p : points) {
    const cv::Vec3d ray = inverse * cv::Vec3d(p.x, p.y, 1);
    rays.emplace_back(ray[0] / ray[2], ray[1] / ray[2], 1);
  }
  // Zero rotation and translation leave the rays as they are, so only distortion and intrinsics
  // act.
  cv::projectPoints(rays, cv::Vec3d(), cv::Vec3d(), intrinsics_, distortion_, points);
}

}  // namespace pemko::detail
