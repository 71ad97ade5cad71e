/*
 * Pins down the small vector helpers with values that can be checked by hand: signs, which point
 * of a three-point form is the vertex, and behaviour on degenerate input. Where the precision of
 * an intermediate result matters, the tests compare exactly with EXPECT_EQ and also rule out the
 * result of the other precision.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pemko.h"

namespace pemko {
namespace {

TEST(ToDegree, ConvertsRadians) {
  const double pi = std::acos(-1.0);
  EXPECT_DOUBLE_EQ(ToDegree(pi), 180.0);
  EXPECT_DOUBLE_EQ(ToDegree(-pi / 2), -90.0);
}

TEST(CrossProduct, SignFollowsTheTurn) {
  const CvPoint x{1, 0}, y{0, 1};
  EXPECT_EQ(crossProduct(&x, &y), 1);
  EXPECT_EQ(crossProduct(&y, &x), -1);
  EXPECT_FLOAT_EQ(crossProduct(CvPoint2D32f{1, 0}, CvPoint2D32f{0, 1}), 1.0f);
  // 0.5 * -1 - 2 * 3 = -6.5.
  EXPECT_FLOAT_EQ(crossProduct(CvPoint2D32f{0.5f, 2}, CvPoint2D32f{3, -1}), -6.5f);
}

TEST(CrossProduct, ThreePointFormHasItsVertexAtTheFirstPoint) {
  const CvPoint o{0, 0}, x{1, 0}, y{0, 1};
  EXPECT_EQ(crossProduct(&o, &x, &y), 1);
  // a->b x a->c equals a->b x b->c for any three points.
  const CvPoint a{3, -7}, b{12, 5}, c{-4, 9};
  const CvPoint ab{b.x - a.x, b.y - a.y}, bc{c.x - b.x, c.y - b.y};
  // Both sides are 228: ab is (9, 12), ac is (-7, 16) and bc is (-16, 4). They agree because ac =
  // ab + bc and ab x ab is 0.
  EXPECT_EQ(crossProduct(&a, &b, &c), crossProduct(&ab, &bc));
}

TEST(DotProduct, ThreePointFormHasItsJointAtTheMiddlePoint) {
  const CvPoint o{0, 0}, x{1, 0}, x2{2, 0}, up{1, 1};
  EXPECT_EQ(dotProduct(&o, &x, &x2), 1);  // straight on
  EXPECT_EQ(dotProduct(&o, &x, &o), -1);  // back
  // Tells the joint's place apart: (1, 0) and (0, 1) meet at the middle point and give 0, whereas
  // vectors taken from the first point would give 1.
  EXPECT_EQ(dotProduct(&o, &x, &up), 0);  // right angle
  const CvPoint a{3, -2}, b{4, 5};
  EXPECT_EQ(dotProduct(&a, &b), 2);
  EXPECT_FLOAT_EQ(dotProduct(CvPoint2D32f{0.5f, 2}, CvPoint2D32f{3, -1}), -0.5f);
}

TEST(EuclideanDistance, BothPointTypes) {
  const CvPoint a{1, 2}, b{4, 6};
  EXPECT_DOUBLE_EQ(euclideanDistance(&a, &b), 5.0);
  const CvPoint2D32f p{0.1f, 0}, q{0, 0};
  // The float coordinates are subtracted in double, not rounded again.
  EXPECT_EQ(euclideanDistance(&p, &q), static_cast<double>(0.1f));
}

TEST(EuclideanNorm, FloatFormIsRoundedToSinglePrecision) {
  const CvPoint v{3, 4};
  EXPECT_DOUBLE_EQ(euclideanNorm(&v), 5.0);
  EXPECT_EQ(euclideanNorm(CvPoint2D32f{3, 4}), 5.0);
  // The root of 2 is inexact, so it shows the rounding that 3, 4, 5 above cannot.
  const double single = euclideanNorm(CvPoint2D32f{1, 1});
  EXPECT_EQ(single, static_cast<double>(std::sqrt(2.0f)));
  EXPECT_NE(single, std::sqrt(2.0));
}

TEST(Cosine, IntegerFormWorksInDouble) {
  const CvPoint x{1, 0}, diagonal{1, 1}, back{-2, 0};
  EXPECT_DOUBLE_EQ(cosine(&x, &diagonal), 1.0 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(cosine(&x, &back), -1.0);
}

TEST(Cosine, FloatFormDividesSinglePrecisionNormsInDouble) {
  const double c = cosine(CvPoint2D32f{1, 0}, CvPoint2D32f{1, 1});
  // The norm is rounded to float first and the division then runs in double, so the quotient
  // differs from the one computed in double throughout.
  EXPECT_EQ(c, 1.0 / static_cast<double>(std::sqrt(2.0f)));
  EXPECT_NE(c, 1.0 / std::sqrt(2.0));
}

TEST(Cosine, ZeroVectorGivesNaN) {
  const CvPoint zero{0, 0}, x{1, 0};
  // A zero norm makes the quotient 0/0. Callers get NaN, for which every ordered comparison is
  // false.
  EXPECT_TRUE(std::isnan(cosine(&zero, &x)));
  EXPECT_TRUE(std::isnan(cosine(CvPoint2D32f{1, 0}, CvPoint2D32f{0, 0})));
}

TEST(DistFromPointToLine, MeasuresToTheInfiniteLine) {
  const CvPoint a{-3, 0}, b{7, 0};
  const CvPoint above{0, 5}, beyondEnd{20, -4};
  EXPECT_DOUBLE_EQ(DistFromPointToLine(&above, &a, &b), 5.0);
  // The point lies past b, about 13.6 from it, yet the result is 4, its distance to the extended
  // line.
  EXPECT_DOUBLE_EQ(DistFromPointToLine(&beyondEnd, &a, &b), 4.0);
  const CvPoint c{0, 0}, d{3, 4}, p{4, -3};
  // The cross product of (3, 4) and (4, -3) is -25; its magnitude divided by the length 5 gives 5.
  EXPECT_DOUBLE_EQ(DistFromPointToLine(&p, &c, &d), 5.0);
}

TEST(DistFromPointToLine, CoincidentDefiningPointsGiveNaN) {
  const CvPoint a{2, 2}, p{5, 5};
  EXPECT_TRUE(std::isnan(DistFromPointToLine(&p, &a, &a)));
}

TEST(QuadArea, HalfTheCrossProductOfTheDiagonals) {
  const CvPoint2D32f p0{0, 0}, p1{1, 0}, p2{1, 1}, p3{0, 1};
  EXPECT_DOUBLE_EQ(quadArea(p0, p1, p2, p3), 1.0);
  EXPECT_DOUBLE_EQ(quadArea(p0, p3, p2, p1), 1.0);  // either direction
  // The diagonals become (1, 0) and (-1, 0), which are parallel, so their cross product vanishes.
  EXPECT_DOUBLE_EQ(quadArea(p0, p2, p1, p3), 0.0);  // crossed order
  // An irregular convex quad: the shoelace area, (0*0-4*0 + 4*3-5*0 + 5*2-1*3 + 1*0-0*2)/2.
  EXPECT_DOUBLE_EQ(quadArea({0, 0}, {4, 0}, {5, 3}, {1, 2}), 9.5);
}

}  // namespace
}  // namespace pemko
