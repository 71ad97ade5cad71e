/*
 * Solves small symmetric systems directly, six unknowns by Cholesky factorisation and two
 * substitutions, three by a closed formula. Both return false before writing to x when the matrix
 * cannot be solved, so the caller's x then keeps its old value.
 */
#include "marker/symmetric_solve.h"

#include <cmath>
#include <limits>

namespace pemko {

// Six unknowns: a = L L^T, the lower triangle of `l` holding L with the reciprocals of its
// diagonal, then L y = b and L^T x = y.
bool SolveSymmetric(const cv::Matx66d& a, const cv::Vec6d& b, cv::Vec6d& x) {
  // Only the lower triangle is used from here on; the upper one keeps its copied values.
  cv::Matx66d l = a;
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < i; ++j) {
      double s = l(i, j);
      for (int k = 0; k < j; ++k) s -= l(i, k) * l(j, k);
      // The diagonal already holds a reciprocal, so this multiplication is the division by the
      // pivot.
      l(i, j) = s * l(j, j);
    }
    double s = l(i, i);
    for (int k = 0; k < i; ++k) s -= l(i, k) * l(i, k);
    if (s < std::numeric_limits<double>::epsilon()) return false;
    // A remaining pivot of 4 is stored as 0.5, not 2.
    l(i, i) = 1. / std::sqrt(s);
  }
  // Forward pass: x holds y for now.
  for (int i = 0; i < 6; ++i) {
    double s = b[i];
    for (int k = 0; k < i; ++k) s -= l(i, k) * x[k];
    x[i] = s * l(i, i);
  }
  // Backward pass, last unknown first: L^T is read as column i of L, and every x[k] with k > i is
  // already final.
  for (int i = 5; i >= 0; --i) {
    double s = x[i];
    for (int k = 5; k > i; --k) s -= l(k, i) * x[k];
    x[i] = s * l(i, i);
  }
  return true;
}

// Three unknowns: the adjugate over the determinant.
bool SolveSymmetric(const cv::Matx33d& m, const cv::Vec3d& b, cv::Vec3d& x) {
  const double det = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                     m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                     m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
  if (det == 0.) return false;
  const double d = 1. / det;
  // x must not be the same vector as b, whose first element is read again after x[0] is written.
  x[0] = ((m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) * b[0] +
          (m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2)) * b[1] +
          (m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1)) * b[2]) *
         d;
  x[1] = ((m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2)) * b[0] +
          (m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0)) * b[1] +
          (m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2)) * b[2]) *
         d;
  x[2] = ((m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0)) * b[0] +
          (m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1)) * b[1] +
          (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) * b[2]) *
         d;
  return true;
}

}  // namespace pemko
