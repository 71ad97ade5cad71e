// Rotations as Rodrigues vectors (axis times angle, radians) and as matrices. The poses are
// stored as vectors; their solves and projections work on matrices.
#ifndef PEMKO_MARKER_ROTATION_H
#define PEMKO_MARKER_ROTATION_H

#include <opencv2/core.hpp>

namespace pemko {

// The matrix of a Rodrigues vector, by the same formula as cv::Rodrigues, without its array
// wrappers: the pose solves turn vectors into matrices many times a marker.
cv::Matx33d RotationMatrix(const cv::Vec3d& rotation);

// The Rodrigues vector of a rotation matrix, by cv::Rodrigues: it first makes the matrix
// orthonormal and handles angles near half a turn, where the vector is ill-conditioned.
cv::Vec3d RotationVector(const cv::Matx33d& rotation);

// Angle in radians of the rotation between two Rodrigues vectors.
double RotationAngleBetween(const cv::Vec3d& a, const cv::Vec3d& b);

}  // namespace pemko

#endif  // PEMKO_MARKER_ROTATION_H
