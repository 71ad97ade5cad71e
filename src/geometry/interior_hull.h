// The convex hull of a growing window's interior, for the window's largest distance from its
// chord without measuring every point.
#ifndef PEMKO_GEOMETRY_INTERIOR_HULL_H
#define PEMKO_GEOMETRY_INTERIOR_HULL_H

#include <cstdint>
#include <vector>

namespace pemko::detail {

struct HullPoint {
  std::int64_t x;
  std::int64_t y;
};

// The largest |w.y dx - w.x dy| over a set of points w that only grows. A linear function's
// largest and smallest values over a point set lie at vertices of its convex hull, so the hull
// answers for every point: a query is four binary searches, where measuring every point costs
// the set's size. Adding a point that falls inside the hull costs a binary search too.
//
// Exact while coordinates and (dx, dy) lie within 2^25 of zero: every product then fits a
// 64-bit integer.
class InteriorHull {
 public:
  void Clear();
  void Add(const HullPoint& w);
  int size() const { return count_; }
  std::int64_t LargestNumerator(std::int64_t dx, std::int64_t dy) const;

 private:
  // The upper hull of the points, one vertex per x at most, x strictly increasing and every
  // turn strictly clockwise (in x right, y up terms). The lower hull is kept as the upper hull
  // of the points mirrored in the x axis.
  class UpperChain {
   public:
    void Clear() { vertices_.clear(); }
    void Add(const HullPoint& p);
    // The largest a x + b y over the vertices.
    std::int64_t Largest(std::int64_t a, std::int64_t b) const;

   private:
    std::vector<HullPoint> vertices_;
  };

  UpperChain upper_;
  UpperChain mirroredLower_;
  int count_ = 0;
};

}  // namespace pemko::detail

#endif  // PEMKO_GEOMETRY_INTERIOR_HULL_H
