/*
 * Checks a hull built point by point against a brute-force scan that must agree exactly in
 * integers. A case's generator yields an ordered list of points; the test adds them one at a time
 * to the hull and to a plain vector, then puts the same directions to both. Because queries follow
 * each addition, an error that a later point would hide still fails, and the message gives the
 * point count and direction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "geometry/interior_hull.h"

namespace pemko::test {
namespace {

using detail::HullPoint;
using detail::InteriorHull;

// The largest absolute cross product of (dx, dy) with a point, taken from the origin. For the
// point (3, -4) and direction (1, 0) it is |-4 * 1 - 3 * 0| = 4. No points give 0.
std::int64_t LargestByEveryPoint(const std::vector<HullPoint>& points, std::int64_t dx,
                                 std::int64_t dy) {
  std::int64_t largest = 0;
  for (const HullPoint& w : points) {
    const std::int64_t v = w.y * dx - w.x * dy;
    largest = std::max(largest, v < 0 ? -v : v);
  }
  return largest;
}

// Point sets of the shapes that make hulls degenerate or long: every point added is followed by
// queries in many directions, against the maximum over every point.
struct PointSetCase {
  std::string name;
  std::function<std::vector<HullPoint>(std::mt19937&)> make;
  std::int64_t directionRange;
};

void PrintTo(const PointSetCase& c, std::ostream* os) { *os << c.name; }

std::vector<HullPoint> Walk(std::mt19937& random, int steps, bool forward) {
  std::uniform_int_distribution<int> step(-1, 1);
  std::vector<HullPoint> points{{0, 0}};
  for (int i = 0; i < steps; ++i) {
    // The reference is read while the new point is built, before push_back can reallocate the
    // vector and leave it dangling.
    const HullPoint& last = points.back();
    points.push_back({last.x + (forward ? 1 : step(random)), last.y + step(random)});
  }
  return points;
}

const PointSetCase kPointSets[] = {
    {"OnePoint", [](std::mt19937&) { return std::vector<HullPoint>{{3, -4}}; }, 50},
    {"OnePointRepeated",
     [](std::mt19937&) { return std::vector<HullPoint>(40, HullPoint{-2, 7}); }, 50},
    {"Horizontal",
     [](std::mt19937&) {
       std::vector<HullPoint> p;
       for (int x = -30; x < 70; ++x) p.push_back({x, 5});
       return p;
     },
     50},
    {"VerticalBackAndForth",
     [](std::mt19937&) {
       std::vector<HullPoint> p;
       for (int y = 0; y < 60; ++y) p.push_back({2, y});
       // The way back repeats 59 to 0 as duplicates, then goes on to -10, past the first end.
       for (int y = 59; y >= -10; --y) p.push_back({2, y});
       return p;
     },
     50},
    {"ZigZag",
     [](std::mt19937&) {
       std::vector<HullPoint> p;
       for (int y = 0; y < 300; ++y) p.push_back({y % 2, y});
       for (int y = 299; y >= 0; --y) p.push_back({1 + y % 2, y});
       return p;
     },
     400},
    {"RandomWalk", [](std::mt19937& r) { return Walk(r, 400, false); }, 60},
    {"ForwardWalk", [](std::mt19937& r) { return Walk(r, 400, true); }, 500},
    {"Circle",
     [](std::mt19937&) {
       std::vector<HullPoint> p;
       for (int i = 0; i < 720; ++i) {
         const double a = i * 3.14159265358979 / 360;
         p.push_back({static_cast<std::int64_t>(std::lround(200 * std::cos(a))),
                      static_cast<std::int64_t>(std::lround(200 * std::sin(a)))});
       }
       return p;
     },
     300},
    {"ScatteredNearTheExactLimit",
     [](std::mt19937& r) {
       // Coordinates and direction components stay below 2^25 in magnitude, so each product is
       // below 2^50 and their difference below 2^51.
       std::uniform_int_distribution<std::int64_t> c(-(std::int64_t{1} << 25) + 1,
                                                     (std::int64_t{1} << 25) - 1);
       std::vector<HullPoint> p;
       for (int i = 0; i < 300; ++i) p.push_back({c(r), c(r)});
       return p;
     },
     (std::int64_t{1} << 25) - 1},
};

class InteriorHullTest : public testing::TestWithParam<PointSetCase> {};

TEST_P(InteriorHullTest, LargestNumeratorIsTheLargestOverEveryPoint) {
  // The point generator and the directions draw from this one sequence, so a change to a case's
  // draws also changes its queries.
  std::mt19937 random(17);
  const std::vector<HullPoint> points = GetParam().make(random);
  const std::int64_t range = GetParam().directionRange;
  std::uniform_int_distribution<std::int64_t> direction(-range, range);
  InteriorHull hull;
  EXPECT_EQ(hull.LargestNumerator(3, 4), 0);
  std::vector<HullPoint> added;
  for (const HullPoint& w : points) {
    hull.Add(w);
    added.push_back(w);
    // The size counts additions, not distinct points: OnePointRepeated must reach 40.
    ASSERT_EQ(hull.size(), static_cast<int>(added.size()));
    // The first four queries are (0, 1), (1, 0), (0, -1) and (-1, 0); the other eight are random.
    for (int q = 0; q < 12; ++q) {
      // Axis directions and their neighbours, where chains have vertical and horizontal edges.
      const std::int64_t dx = q < 4 ? (q % 2) * (q < 2 ? 1 : -1) : direction(random);
      const std::int64_t dy = q < 4 ? ((q + 1) % 2) * (q < 2 ? 1 : -1) : direction(random);
      ASSERT_EQ(hull.LargestNumerator(dx, dy), LargestByEveryPoint(added, dx, dy))
          << "after " << added.size() << " points, direction " << dx << ", " << dy;
    }
  }
  hull.Clear();
  EXPECT_EQ(hull.size(), 0);
  EXPECT_EQ(hull.LargestNumerator(1, 1), 0);
  // A cleared hull must be reusable: |0 * 0 - 5 * 1| = 5 comes from the new point alone.
  hull.Add({5, 0});
  EXPECT_EQ(hull.LargestNumerator(0, 1), 5);
}

INSTANTIATE_TEST_SUITE_P(PointSets, InteriorHullTest, testing::ValuesIn(kPointSets),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pemko::test
