// The small symmetric systems of the pose refinement's damped steps, solved as cv::solve solves
// them with DECOMP_CHOLESKY, by the same arithmetic, without its array wrappers: a few dozen
// solves a marker cost more in the wrappers than in the arithmetic.
#ifndef PEMKO_MARKER_SYMMETRIC_SOLVE_H
#define PEMKO_MARKER_SYMMETRIC_SOLVE_H

#include <opencv2/core.hpp>

namespace pemko {

// Six unknowns, by Cholesky: false when the matrix is not positive definite (a pivot below
// machine epsilon).
bool SolveSymmetric(const cv::Matx66d& a, const cv::Vec6d& b, cv::Vec6d& x);

// Three unknowns, by the adjugate over the determinant: false when the determinant is zero.
bool SolveSymmetric(const cv::Matx33d& a, const cv::Vec3d& b, cv::Vec3d& x);

}  // namespace pemko

#endif  // PEMKO_MARKER_SYMMETRIC_SOLVE_H
