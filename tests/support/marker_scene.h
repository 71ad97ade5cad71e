// A camera like the host's (640 x 480, focal length 0.86 x width, principal point at the image
// centre, no distortion) and markers placed in front of it at known poses.
#ifndef PEMKO_TESTS_SUPPORT_MARKER_SCENE_H
#define PEMKO_TESTS_SUPPORT_MARKER_SCENE_H

#include <opencv2/core/core_c.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <vector>

#include "pemko.h"

namespace pemko::test {

struct TestCamera {
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  float matrixData[9] = {
      0.86f * kWidth, 0, 0.5f * kWidth, 0, 0.86f * kWidth, 0.5f * kHeight, 0, 0, 1};
  float distortionData[4] = {0, 0, 0, 0};
  CvMat matrix = cvMat(3, 3, CV_32FC1, matrixData);
  CvMat distortion = cvMat(1, 4, CV_32FC1, distortionData);

  TestCamera() = default;
  TestCamera(const TestCamera&) = delete;
  TestCamera& operator=(const TestCamera&) = delete;

  cv::Mat Matrix() const { return cv::Mat(3, 3, CV_32FC1, const_cast<float*>(matrixData)); }
  cv::Mat Distortion() const { return cv::Mat(1, 4, CV_32FC1, const_cast<float*>(distortionData)); }
};

// A pose as a Rodrigues vector and a translation in model units (camera frame).
struct TestPose {
  cv::Vec3d rotation;
  cv::Vec3d translation;
};

// Model point k of the marker square: (-h,-h,0), (-h,+h,0), (+h,+h,0), (+h,-h,0), h = 2.5.
inline std::vector<cv::Point3f> ModelCorners() {
  const float h = static_cast<float>(Marker::MarkerScale / 2);
  return {{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}};
}

inline std::vector<cv::Point2f> Project(const TestCamera& camera, const TestPose& pose,
                                        const std::vector<cv::Point3f>& points) {
  std::vector<cv::Point2f> image;
  cv::projectPoints(points, pose.rotation, pose.translation, camera.Matrix(), camera.Distortion(),
                    image);
  return image;
}

inline std::array<CvPoint2D32f, 4> ProjectCorners(const TestCamera& camera, const TestPose& pose) {
  const std::vector<cv::Point2f> image = Project(camera, pose, ModelCorners());
  std::array<CvPoint2D32f, 4> corners;
  for (int k = 0; k < 4; ++k) corners[k] = cvPoint2D32f(image[k].x, image[k].y);
  return corners;
}

// The marker on a table in front of the camera: turned about the camera's x axis so that its top
// edge (model y = -h) lies farther away and its model z axis projects upwards in the image.
inline TestPose TableTopPose() {
  const cv::Matx33d faceOn(-1, 0, 0, 0, 1, 0, 0, 0, -1);  // model x left, y down, z to the viewer
  const double tilt = -50.0 * CV_PI / 180.0;
  const cv::Matx33d tiltBack(1, 0, 0, 0, std::cos(tilt), -std::sin(tilt), 0, std::sin(tilt),
                             std::cos(tilt));
  cv::Vec3d rotation;
  cv::Rodrigues(cv::Mat(tiltBack * faceOn), rotation);
  return {rotation, {0.8, -0.5, 22.0}};
}

// The marker squarely facing the camera, large and low in the image: its correct pose has the z
// axis pointing down the image, and corners disturbed by a few pixels do not tilt it far enough
// to turn it upright. (A smaller marker nearer the image centre can tilt that far.)
inline TestPose FaceOnBelowCentrePose() { return {{0.0, CV_PI, 0.0}, {0.0, 1.75, 10.0}}; }

inline cv::Matx33d RotationOf(const CvMat* rotationVector) {
  cv::Matx33d rotation;
  cv::Mat vector;
  cv::cvarrToMat(rotationVector).convertTo(vector, CV_64F);
  cv::Rodrigues(vector, rotation);
  return rotation;
}

// Angle in degrees of the rotation that takes a to b.
inline double RotationAngleBetween(const cv::Matx33d& a, const cv::Matx33d& b) {
  const cv::Matx33d relative = a.t() * b;
  const double c = (cv::trace(relative) - 1.0) / 2.0;
  return std::acos(std::max(-1.0, std::min(1.0, c))) * 180.0 / CV_PI;
}

inline cv::Vec3d TranslationOf(const CvMat* translationVector) {
  return {CV_MAT_ELEM(*translationVector, float, 0, 0),
          CV_MAT_ELEM(*translationVector, float, 1, 0),
          CV_MAT_ELEM(*translationVector, float, 2, 0)};
}

inline cv::Vec3d RotationOfVector(const CvMat* rotationVector) {
  return {CV_MAT_ELEM(*rotationVector, float, 0, 0), CV_MAT_ELEM(*rotationVector, float, 1, 0),
          CV_MAT_ELEM(*rotationVector, float, 2, 0)};
}

inline void SetPose(Marker& marker, const cv::Vec3f& rotation, const cv::Vec3f& translation) {
  for (int i = 0; i < 3; ++i) {
    CV_MAT_ELEM(*marker.rotationVector, float, i, 0) = rotation[i];
    CV_MAT_ELEM(*marker.translationVector, float, i, 0) = translation[i];
  }
}

}  // namespace pemko::test

#endif  // PEMKO_TESTS_SUPPORT_MARKER_SCENE_H
