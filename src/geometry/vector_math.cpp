// Distances, products, cosines and areas of 2D points. Integer forms that return int work in
// 32-bit ints, wrapping round on overflow; those that return double take exact differences; the
// float forms round where single precision is asked for, so results match bit for bit across
// callers that mix them.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "geometry/wrapping_int.h"
#include "pemko.h"

namespace pemko {

double ToDegree(const double& angle) { return angle * 57.29577951308232; }

// Each difference is taken in 64 bits before it becomes a double, so far-apart coordinates do not
// overflow: 2000000000 - (-2000000000) gives 4000000000, which no 32-bit int holds.
double euclideanDistance(const CvPoint* a, const CvPoint* b) {
  const double dx = static_cast<double>(std::int64_t{a->x} - b->x);
  const double dy = static_cast<double>(std::int64_t{a->y} - b->y);
  return std::sqrt(dx * dx + dy * dy);
}

double euclideanDistance(const CvPoint2D32f* a, const CvPoint2D32f* b) {
  const double dx = static_cast<double>(a->x) - b->x;
  const double dy = static_cast<double>(a->y) - b->y;
  return std::sqrt(dx * dx + dy * dy);
}

double euclideanNorm(const CvPoint* v) {
  return std::sqrt(static_cast<double>(v->x) * v->x + static_cast<double>(v->y) * v->y);
}

// The sum of squares and its root are both held in float and only the result widens to double.
// Computing in double here would change the last digits that callers see.
double euclideanNorm(const CvPoint2D32f& v) {
  const float squared = v.x * v.x + v.y * v.y;
  const float norm = std::sqrt(squared);
  return norm;
}

int crossProduct(const CvPoint* a, const CvPoint* b) { return detail::WrappingCross(*a, *b); }

float crossProduct(const CvPoint2D32f& a, const CvPoint2D32f& b) {
  return a.x * b.y - a.y * b.x;
}

// Both vectors start at a, so the result is twice the signed area of triangle abc and 0 when the
// points are collinear. For (0,0), (4,0), (4,3) it is 4 * 3 - 0 * 4 = 12.
int crossProduct(const CvPoint* a, const CvPoint* b, const CvPoint* c) {
  return detail::WrappingCross(detail::WrappingDifference(*b, *a), detail::WrappingDifference(*c, *a));
}

// Unlike the three-point cross product, the second vector starts at b: this multiplies consecutive
// steps a to b and b to c, so a positive value means the path keeps going forward.
int dotProduct(const CvPoint* a, const CvPoint* b, const CvPoint* c) {
  return detail::WrappingDot(detail::WrappingDifference(*b, *a), detail::WrappingDifference(*c, *b));
}

int dotProduct(const CvPoint* a, const CvPoint* b) { return detail::WrappingDot(*a, *b); }

float dotProduct(const CvPoint2D32f& a, const CvPoint2D32f& b) { return a.x * b.x + a.y * b.y; }

// A zero vector gives 0 / 0, which is NaN. The quotient is not clamped to [-1, 1], so rounding can
// carry it slightly outside.
double cosine(const CvPoint* a, const CvPoint* b) {
  const int dot = dotProduct(a, b);
  return static_cast<double>(dot) / (euclideanNorm(a) * euclideanNorm(b));
}

double cosine(const CvPoint2D32f& a, const CvPoint2D32f& b) {
  const float dot = dotProduct(a, b);
  return static_cast<double>(dot) / (euclideanNorm(a) * euclideanNorm(b));
}

// The cross product is the area of the parallelogram on ab and ap; dividing by the base ab leaves
// its height. The line is unbounded: for a (0,0), b (4,0), p (9,3) the result is 12 / 4 = 3,
// although p lies beyond b. Coinciding a and b give NaN.
double DistFromPointToLine(const CvPoint* p, const CvPoint* a, const CvPoint* b) {
  const double ux = static_cast<double>(std::int64_t{b->x} - a->x);
  const double uy = static_cast<double>(std::int64_t{b->y} - a->y);
  const double vx = static_cast<double>(std::int64_t{p->x} - a->x);
  const double vy = static_cast<double>(std::int64_t{p->y} - a->y);
  return std::fabs(ux * vy - uy * vx) / euclideanDistance(a, b);
}

// Half the cross product of the diagonals ac and bd, so the corners must come in order around the
// quad; either direction works because the sign is dropped. A 4 by 3 rectangle from (0,0) has
// diagonals (4,3) and (-4,3), giving 24 / 2 = 12.
double quadArea(const CvPoint2D32f& a, const CvPoint2D32f& b, const CvPoint2D32f& c,
                const CvPoint2D32f& d) {
  const double diagonalsCross =
      (static_cast<double>(c.x) - a.x) * (static_cast<double>(d.y) - b.y) -
      (static_cast<double>(c.y) - a.y) * (static_cast<double>(d.x) - b.x);
  return 0.5 * std::abs(diagonalsCross);
}

}  // namespace pemko
