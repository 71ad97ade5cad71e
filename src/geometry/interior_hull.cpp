#include "geometry/interior_hull.h"

#include <algorithm>
#include <iterator>

namespace pemko::detail {

namespace {

// Positive when o -> a -> b turns counter-clockwise (x right, y up).
std::int64_t Turn(const HullPoint& o, const HullPoint& a, const HullPoint& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

// The point goes in at its place by x unless it lies on or below the chain; then the
// neighbours it leaves on or below the chain go, one by one, on either side.
void InteriorHull::UpperChain::Add(const HullPoint& p) {
  auto at = std::lower_bound(vertices_.begin(), vertices_.end(), p,
                             [](const HullPoint& v, const HullPoint& q) { return v.x < q.x; });
  if (at != vertices_.end() && at->x == p.x) {
    if (at->y >= p.y) return;
    *at = p;
  } else {
    if (at != vertices_.begin() && at != vertices_.end() && Turn(*std::prev(at), *at, p) <= 0)
      return;
    at = vertices_.insert(at, p);
  }
  auto left = at;
  while (std::distance(vertices_.begin(), left) >= 2 &&
         Turn(*std::prev(left, 2), *std::prev(left), p) >= 0)
    left = vertices_.erase(std::prev(left));
  while (std::distance(left, vertices_.end()) >= 3 &&
         Turn(p, *std::next(left), *std::next(left, 2)) >= 0)
    vertices_.erase(std::next(left));
}

// Along the chain the edge directions turn one way through less than half a circle (x grows
// strictly), so the steps of a x + b y change sign at most once: it rises to a peak and falls,
// which the binary search finds, or it is largest at an end.
std::int64_t InteriorHull::UpperChain::Largest(std::int64_t a, std::int64_t b) const {
  const auto f = [a, b](const HullPoint& w) { return a * w.x + b * w.y; };
  std::size_t lo = 0;
  std::size_t hi = vertices_.size() - 1;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (f(vertices_[mid + 1]) <= f(vertices_[mid])) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return std::max({f(vertices_.front()), f(vertices_.back()), f(vertices_[lo])});
}

void InteriorHull::Clear() {
  upper_.Clear();
  mirroredLower_.Clear();
  count_ = 0;
}

void InteriorHull::Add(const HullPoint& w) {
  upper_.Add(w);
  mirroredLower_.Add({w.x, -w.y});
  ++count_;
}

// |w.y dx - w.x dy| is largest where w.y dx - w.x dy or its negative is.
std::int64_t InteriorHull::LargestNumerator(std::int64_t dx, std::int64_t dy) const {
  if (count_ == 0) return 0;
  return std::max({upper_.Largest(-dy, dx), upper_.Largest(dy, -dx),
                   mirroredLower_.Largest(-dy, -dx), mirroredLower_.Largest(dy, dx)});
}

}  // namespace pemko::detail
