#include "marker/pose_camera.h"

#include <opencv2/calib3d.hpp>

#include "marker/rotation.h"

namespace pemko {

PoseCamera::PoseCamera(const CvMat* cameraMatrix, const CvMat* distortionCoeffs)
    : matrix(cv::cvarrToMat(cameraMatrix)),
      distortion(cv::cvarrToMat(distortionCoeffs)),
      distorted(!distortion.empty() && cv::countNonZero(distortion.reshape(1)) > 0) {
  matrix.convertTo(intrinsics, CV_64F);
}

namespace {

// The pinhole camera without its distortion terms. Like OpenCV it reads the focal lengths and
// the principal point only (no skew), and leaves a point in the camera's plane unscaled.
cv::Point2f ProjectPinhole(const cv::Matx33d& k, const cv::Vec3d& p) {
  const double z = p[2] != 0 ? 1. / p[2] : 1;
  return {static_cast<float>(p[0] * z * k(0, 0) + k(0, 2)),
          static_cast<float>(p[1] * z * k(1, 1) + k(1, 2))};
}

}  // namespace

void ProjectPoints(const PoseCamera& camera, const cv::Vec3d& rotation,
                   const cv::Vec3d& translation, const cv::Point3f* points, int count,
                   cv::Point2f* projected) {
  if (!camera.distorted) {
    const cv::Matx33d turn = RotationMatrix(rotation);
    for (int i = 0; i < count; ++i) {
      const cv::Vec3d p = turn * cv::Vec3d(points[i].x, points[i].y, points[i].z) + translation;
      projected[i] = ProjectPinhole(camera.intrinsics, p);
    }
    return;
  }
  cv::Mat out(count, 1, CV_32FC2, projected);
  cv::projectPoints(cv::Mat(count, 1, CV_32FC3, const_cast<cv::Point3f*>(points)), rotation,
                    translation, camera.matrix, camera.distortion, out);
}

}  // namespace pemko
