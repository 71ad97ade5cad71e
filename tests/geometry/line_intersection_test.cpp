/*
 * Checks two ways of intersecting lines: LineIntersection takes two integer points per line,
 * LineByVectorsIntersection a direction and a point. Both return whether the lines meet and write
 * the point through an output argument, so several tests preset that output to see whether it was
 * written, kept or reset. Results for large frames are held against a reference solved in double,
 * within a tolerance that grows with the coordinates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>

#include "pemko.h"

namespace pemko {
namespace {

// The intersection computed in double from the defining points, as the reference.
cv::Point2d ExactIntersection(CvPoint p1, CvPoint p2, CvPoint q1, CvPoint q2) {
  const double rx = p2.x - p1.x, ry = p2.y - p1.y;
  const double sx = q2.x - q1.x, sy = q2.y - q1.y;
  // Solves p1 + t r = q1 + u s by cross products. For the diagonals (0,0)-(2,2) and (0,2)-(2,0), t
  // = -4 / -8 = 0.5, which gives (1,1). Parallel lines make the divisor zero, so call this only
  // once LineIntersection has returned true.
  const double t = ((q1.x - p1.x) * sy - (q1.y - p1.y) * sx) / (rx * sy - ry * sx);
  return {p1.x + t * rx, p1.y + t * ry};
}

// Single-precision results: a few float steps of the larger coordinate.
void ExpectNearExact(const CvPoint2D32f& out, const cv::Point2d& exact) {
  // The floor of 1.0 keeps the tolerance from vanishing near the origin. At a coordinate of 4500
  // it is 0.0018, under four float steps there.
  const double tolerance = 4e-7 * std::max({1.0, std::abs(exact.x), std::abs(exact.y)});
  EXPECT_NEAR(out.x, exact.x, tolerance);
  EXPECT_NEAR(out.y, exact.y, tolerance);
}

TEST(LineIntersection, CrossingDiagonals) {
  const CvPoint p1{0, 0}, p2{2, 2}, q1{0, 2}, q2{2, 0};
  CvPoint2D32f out{-1, -1};
  ASSERT_TRUE(LineIntersection(&p1, &p2, &q1, &q2, &out));
  EXPECT_EQ(out.x, 1.0f);
  EXPECT_EQ(out.y, 1.0f);
}

TEST(LineIntersection, LongLinesFarFromTheOriginDoNotOverflow) {
  // B2 * C1 - B1 * C2 = 2225706528 here, beyond 32 bits.
  const CvPoint p1{1906, 1042}, p2{1622, 121}, q1{69, 64}, q2{1577, 198};
  // The product 1508 * 1459498 = 2200922984 alone already exceeds 2147483647; wrapped to 32 bits,
  // the difference would change sign and throw the point far off.
  CvPoint2D32f out{};
  ASSERT_TRUE(LineIntersection(&p1, &p2, &q1, &q2, &out));
  ExpectNearExact(out, ExactIntersection(p1, p2, q1, q2));
}

TEST(LineIntersection, AgreesWithDoubleOnRandomLinesOfALargeFrame) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> coordinate(-500, 4500);
  int compared = 0;
  for (int i = 0; i < 2000; ++i) {
    const CvPoint p1{coordinate(random), coordinate(random)}, p2{coordinate(random), coordinate(random)};
    const CvPoint q1{coordinate(random), coordinate(random)}, q2{coordinate(random), coordinate(random)};
    CvPoint2D32f out{};
    // A refused pair has no reference point, as ExactIntersection would divide by zero.
    if (!LineIntersection(&p1, &p2, &q1, &q2, &out)) continue;
    SCOPED_TRACE(testing::Message() << "case " << i);
    ExpectNearExact(out, ExactIntersection(p1, p2, q1, q2));
    ++compared;
  }
  // Keeps the test from passing by refusing: at most 99 of the 2000 pairs may be skipped.
  EXPECT_GT(compared, 1900);
}

TEST(LineIntersection, ParallelOrDegenerateLinesLeaveTheOutputAlone) {
  const CvPoint p1{0, 0}, p2{4, 2}, q1{1, 5}, q2{9, 9}, r{3, 3};
  const CvPoint2D32f before{7.5f, -3.25f};
  for (const auto& [a, b, c, d] : {std::tuple{p1, p2, q1, q2},   // parallel
                                   std::tuple{p1, p2, p2, p1},   // coincident
                                   std::tuple{r, r, q1, q2}}) {  // one line undefined
    // A fresh copy per case, so that one case writing to it cannot affect the next.
    CvPoint2D32f out = before;
    EXPECT_FALSE(LineIntersection(&a, &b, &c, &d, &out));
    EXPECT_EQ(out.x, before.x);
    EXPECT_EQ(out.y, before.y);
  }
}

TEST(LineByVectorsIntersection, AxisLines) {
  cv::Point2f out{-1, -1};
  ASSERT_TRUE(LineByVectorsIntersection<float>({1, 0}, {0, 3}, {0, 1}, {4, 0}, out));
  EXPECT_EQ(out, cv::Point2f(4, 3));
}

TEST(LineByVectorsIntersection, UnitDirectionsAsFromALineFit) {
  const cv::Point2f dir1{0.6f, 0.8f}, pt1{1, 2}, dir2{0.8f, -0.6f}, pt2{10, 3};
  cv::Point2f out;
  ASSERT_TRUE(LineByVectorsIntersection(dir1, pt1, dir2, pt2, out));
  // pt1 + t dir1 = pt2 + u dir2 with perpendicular unit directions.
  const double t = (pt2.x - pt1.x) * 0.6 + (pt2.y - pt1.y) * 0.8;
  // Here t = 9 * 0.6 + 1 * 0.8 = 6.2, so the lines meet at (4.72, 6.96).
  EXPECT_NEAR(out.x, pt1.x + t * 0.6, 1e-4);
  EXPECT_NEAR(out.y, pt1.y + t * 0.8, 1e-4);
}

TEST(LineByVectorsIntersection, ParallelLinesGiveTheOrigin) {
  // The reversed direction is parallel too, with the determinant zero in both cases.
  for (const cv::Point2f dir2 : {cv::Point2f(2, 1), cv::Point2f(-2, -1)}) {
    cv::Point2f out{5, 5};
    EXPECT_FALSE(LineByVectorsIntersection<float>({2, 1}, {0, 0}, dir2, {3, 7}, out));
    EXPECT_EQ(out, cv::Point2f(0, 0));
  }
}

TEST(LineByVectorsIntersection, NaNDeterminantIsNotZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  cv::Point2f out{5, 5};
  // NaN compares unequal to zero, so the parallel check lets it through: a true result does not
  // promise a finite point.
  EXPECT_TRUE(LineByVectorsIntersection<float>({nan, 0}, {0, 0}, {0, 1}, {4, 0}, out));
  EXPECT_TRUE(std::isnan(out.x));
}

// Where LineIntersection keeps its output, the vector form resets it.
TEST(LineIntersections, DifferOnParallelLines) {
  const CvPoint p1{0, 0}, p2{10, 0}, q1{0, 4}, q2{10, 4};
  CvPoint2D32f kept{2.5f, 6.5f};
  EXPECT_FALSE(LineIntersection(&p1, &p2, &q1, &q2, &kept));
  EXPECT_EQ(kept.x, 2.5f);
  EXPECT_EQ(kept.y, 6.5f);

  // The same lines, y = 0 and y = 4, now as directions and points.
  cv::Point2f reset{2.5f, 6.5f};
  EXPECT_FALSE(LineByVectorsIntersection<float>({1, 0}, {0, 0}, {1, 0}, {0, 4}, reset));
  EXPECT_EQ(reset, cv::Point2f(0, 0));
}

}  // namespace
}  // namespace pemko
