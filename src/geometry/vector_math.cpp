// Distances, products, cosines and areas of 2D points. Integer forms work in 32-bit ints; the
// float forms round where single precision is asked for, so results match bit for bit across
// callers that mix them.
#include <cmath>
#include <cstdlib>

#include "pemko.h"

namespace pemko {

double ToDegree(const double& angle) { return angle * 57.29577951308232; }

double euclideanDistance(const CvPoint* a, const CvPoint* b) {
  const int dx = a->x - b->x;
  const int dy = a->y - b->y;
  return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}

double euclideanDistance(const CvPoint2D32f* a, const CvPoint2D32f* b) {
  const double dx = static_cast<double>(a->x) - b->x;
  const double dy = static_cast<double>(a->y) - b->y;
  return std::sqrt(dx * dx + dy * dy);
}

double euclideanNorm(const CvPoint* v) {
  return std::sqrt(static_cast<double>(v->x) * v->x + static_cast<double>(v->y) * v->y);
}

double euclideanNorm(const CvPoint2D32f& v) {
  const float squared = v.x * v.x + v.y * v.y;
  const float norm = std::sqrt(squared);
  return norm;
}

int crossProduct(const CvPoint* a, const CvPoint* b) { return a->x * b->y - a->y * b->x; }

float crossProduct(const CvPoint2D32f& a, const CvPoint2D32f& b) {
  return a.x * b.y - a.y * b.x;
}

int crossProduct(const CvPoint* a, const CvPoint* b, const CvPoint* c) {
  return (b->x - a->x) * (c->y - a->y) - (b->y - a->y) * (c->x - a->x);
}

int dotProduct(const CvPoint* a, const CvPoint* b, const CvPoint* c) {
  return (b->x - a->x) * (c->x - b->x) + (b->y - a->y) * (c->y - b->y);
}

int dotProduct(const CvPoint* a, const CvPoint* b) { return a->x * b->x + a->y * b->y; }

float dotProduct(const CvPoint2D32f& a, const CvPoint2D32f& b) { return a.x * b.x + a.y * b.y; }

double cosine(const CvPoint* a, const CvPoint* b) {
  const int dot = dotProduct(a, b);
  return static_cast<double>(dot) / (euclideanNorm(a) * euclideanNorm(b));
}

double cosine(const CvPoint2D32f& a, const CvPoint2D32f& b) {
  const float dot = dotProduct(a, b);
  return static_cast<double>(dot) / (euclideanNorm(a) * euclideanNorm(b));
}

double DistFromPointToLine(const CvPoint* p, const CvPoint* a, const CvPoint* b) {
  const int twiceArea = (p->y - a->y) * (b->x - a->x) - (p->x - a->x) * (b->y - a->y);
  return static_cast<double>(std::abs(twiceArea)) / euclideanDistance(a, b);
}

double quadArea(const CvPoint2D32f& a, const CvPoint2D32f& b, const CvPoint2D32f& c,
                const CvPoint2D32f& d) {
  const double diagonalsCross =
      (static_cast<double>(c.x) - a.x) * (static_cast<double>(d.y) - b.y) -
      (static_cast<double>(c.y) - a.y) * (static_cast<double>(d.x) - b.x);
  return 0.5 * std::abs(diagonalsCross);
}

}  // namespace pemko
