/*
 * Turns Rodrigues vectors into matrices and back, and measures the angle between two rotations.
 * The way to a matrix is written out here, the way back goes through cv::Rodrigues, and the angle
 * comes from the trace of the relative rotation.
 */
#include "marker/rotation.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace pemko {

// R = cos(theta) I + (1 - cos(theta)) n n^T + sin(theta) [n]x, n the unit axis.
cv::Matx33d RotationMatrix(const cv::Vec3d& rotation) {
  const double theta = std::sqrt(rotation.dot(rotation));
  // The axis below is the vector divided by theta, which a zero vector does not have.
  if (theta < DBL_EPSILON) return cv::Matx33d::eye();
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const double c1 = 1. - c;
  const cv::Vec3d n = rotation * (1. / theta);
  const cv::Matx33d nnt(n[0] * n[0], n[0] * n[1], n[0] * n[2],  //
                        n[0] * n[1], n[1] * n[1], n[1] * n[2],  //
                        n[0] * n[2], n[1] * n[2], n[2] * n[2]);
  const cv::Matx33d cross(0, -n[2], n[1],  //
                          n[2], 0, -n[0],  //
                          -n[1], n[0], 0);
  return c * cv::Matx33d::eye() + c1 * nnt + s * cross;
}

cv::Vec3d RotationVector(const cv::Matx33d& rotation) {
  cv::Vec3d vector;
  cv::Rodrigues(rotation, vector);
  return vector;
}

double RotationAngleBetween(const cv::Vec3d& a, const cv::Vec3d& b) {
  // A turn by t has trace 1 + 2 cos t, so a trace of 1 gives c = 0, a quarter turn.
  const double c = (cv::trace(RotationMatrix(a).t() * RotationMatrix(b)) - 1.0) / 2.0;
  // Rounding can put c just above 1 for equal rotations, where acos would return NaN.
  return std::acos(std::clamp(c, -1.0, 1.0));
}

}  // namespace pemko
