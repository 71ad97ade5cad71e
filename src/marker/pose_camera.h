// The camera a marker's pose is solved with, read once from its matrices for all the solves,
// fits and tests of one marker, and the projection of model points through it.
#ifndef PEMKO_MARKER_POSE_CAMERA_H
#define PEMKO_MARKER_POSE_CAMERA_H

#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>

namespace pemko {

struct PoseCamera {
  // cameraMatrix: 3 x 3; distortionCoeffs: OpenCV's lens distortion, 1 x N or N x 1, or null
  // for none. OpenCV's solvers go on reading both: they must outlive the PoseCamera.
  PoseCamera(const CvMat* cameraMatrix, const CvMat* distortionCoeffs);

  cv::Mat matrix;  // headers over the caller's matrices, for OpenCV's calls
  cv::Mat distortion;
  cv::Matx33d intrinsics;
  bool distorted;  // some distortion coefficient is not zero
};

// The image points of model points under the pose (Rodrigues vector, translation), as
// cv::projectPoints gives them: with no lens distortion in plain code, otherwise by OpenCV.
// Computed in double precision and stored in single, as image points are: two poses that differ
// by rounding alone then fit their corners equally well.
void ProjectPoints(const PoseCamera& camera, const cv::Vec3d& rotation,
                   const cv::Vec3d& translation, const cv::Point3f* points, int count,
                   cv::Point2f* projected);

}  // namespace pemko

#endif  // PEMKO_MARKER_POSE_CAMERA_H
