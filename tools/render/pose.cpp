#include "render/pose.h"

#include <algorithm>
#include <cmath>

#include <opencv2/calib3d.hpp>

namespace pemko::render {
namespace {

constexpr double kPi = 3.14159265358979323846;

double Radians(double degrees) { return degrees * kPi / 180.0; }

cv::Matx33d RotationX(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {1, 0, 0, 0, c, -s, 0, s, c};
}

cv::Matx33d RotationY(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {c, 0, s, 0, 1, 0, -s, 0, c};
}

cv::Matx33d RotationZ(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {c, -s, 0, s, c, 0, 0, 0, 1};
}

// Model x to the image's left, y down, z towards the camera: the upright code upright.
const cv::Matx33d kFacing(-1, 0, 0, 0, 1, 0, 0, 0, -1);

}  // namespace

Pose MakePose(const Camera& camera, const PoseLayout& layout) {
  const cv::Matx33d rotation = RotationY(-Radians(layout.tiltSide)) *
                               RotationX(-Radians(layout.tiltBack)) * FacingRotation(layout.roll);
  return PlacePose(camera, layout.centre, layout.side, rotation);
}

Pose PlacePose(const Camera& camera, cv::Point2d centre, double side,
               const cv::Matx33d& rotation) {
  // Facing the camera at depth z the black square spans kMarkerSide * f / z pixels.
  const cv::Matx33d k = camera.Matrix();
  const double fx = k(0, 0), fy = k(1, 1);
  const double z = kMarkerSide * fx / side;
  return PoseFrom(rotation,
                  cv::Vec3d((centre.x - k(0, 2)) * z / fx, (centre.y - k(1, 2)) * z / fy, z));
}

cv::Matx33d FacingRotation(double rollDegrees) {
  // The roll acts about the model normal, which faces the camera: a turn by -roll there is
  // clockwise on the image.
  return kFacing * RotationZ(-Radians(rollDegrees));
}

cv::Matx33d TiltRotation(double axisDegrees, double tiltDegrees) {
  const double a = Radians(axisDegrees);
  const cv::Vec3d axis(std::cos(a), std::sin(a), 0);
  cv::Matx33d rotation;
  cv::Rodrigues(axis * Radians(tiltDegrees), rotation);
  return rotation;
}

Pose FacingPose(const Camera& camera, cv::Point2d centre, double side) {
  PoseLayout layout;
  layout.centre = centre;
  layout.side = side;
  return MakePose(camera, layout);
}

cv::Matx33d RotationOf(const Pose& pose) {
  cv::Matx33d rotation;
  cv::Rodrigues(pose.rvec, rotation);
  return rotation;
}

Pose PoseFrom(const cv::Matx33d& rotation, const cv::Vec3d& tvec) {
  Pose pose;
  cv::Rodrigues(rotation, pose.rvec);
  pose.tvec = tvec;
  return pose;
}

std::array<cv::Point3d, 4> ModelCorners() {
  const double h = kMarkerSide / 2;
  return {cv::Point3d(-h, -h, 0), cv::Point3d(-h, h, 0), cv::Point3d(h, h, 0),
          cv::Point3d(h, -h, 0)};
}

double TiltDegrees(const Pose& pose) {
  // The normal is the rotation's third column; the optical axis is (0, 0, 1).
  const double cosine = std::abs(RotationOf(pose)(2, 2));
  return std::acos(std::min(1.0, cosine)) * 180.0 / kPi;
}

}  // namespace pemko::render
