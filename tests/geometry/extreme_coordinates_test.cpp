// The geometry primitives on coordinates anywhere in the 32-bit range, where differences need 33
// bits and products 64 or more: int results wrap round as two's complement does, double results
// come from exact differences, and nothing is undefined.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "pemko.h"

namespace pemko::test {
namespace {

struct WrappingCase {
  std::string name;
  CvPoint a;
  CvPoint b;
  CvPoint c;
  int cross;        // crossProduct(a, b)
  int cross3;       // crossProduct(a, b, c)
  int dot;          // dotProduct(a, b)
  int dot3;         // dotProduct(a, b, c)
};

void PrintTo(const WrappingCase& c, std::ostream* os) { *os << c.name; }

const WrappingCase kWrappingCases[] = {
    {"SmallAsUsual", {3, 4}, {-2, 5}, {1, 1}, 23, 17, 14, -19},
    // 65536 * 65536 is 2^32, which wraps to 0.
    {"ProductOfTwoToTheSixteen", {65536, 0}, {0, 65536}, {65536, 65536}, 0, 0, 0, 0},
    // 46341^2 = 2147488281 is 4634 beyond INT_MAX.
    {"SquareJustBeyondIntMax", {46341, 0}, {46341, 0}, {0, 0}, 0, 0, -2147479015, 0},
    // b - a is 2^32 - 1, which wraps to -1.
    {"DifferenceAcrossTheRange", {INT_MIN, 0}, {INT_MAX, 0}, {INT_MIN, 1}, 0, -1, INT_MIN, -1},
};

class WrappingTest : public testing::TestWithParam<WrappingCase> {};

TEST_P(WrappingTest, IntProductsWrapRound) {
  const WrappingCase& c = GetParam();
  EXPECT_EQ(crossProduct(&c.a, &c.b), c.cross);
  EXPECT_EQ(crossProduct(&c.a, &c.b, &c.c), c.cross3);
  EXPECT_EQ(dotProduct(&c.a, &c.b), c.dot);
  EXPECT_EQ(dotProduct(&c.a, &c.b, &c.c), c.dot3);
}

INSTANTIATE_TEST_SUITE_P(Points, WrappingTest, testing::ValuesIn(kWrappingCases),
                         [](const auto& info) { return info.param.name; });

TEST(ExtremeCoordinates, DistancesUseExactDifferences) {
  const CvPoint left = cvPoint(INT_MIN, INT_MIN);
  const CvPoint right = cvPoint(INT_MAX, INT_MIN);
  EXPECT_DOUBLE_EQ(euclideanDistance(&left, &right), 4294967295.0);
  // The cross product is -2^31 exactly, whose absolute value no int holds.
  const CvPoint origin = cvPoint(0, 0);
  const CvPoint along = cvPoint(65536, 0);
  const CvPoint below = cvPoint(0, -32768);
  EXPECT_DOUBLE_EQ(DistFromPointToLine(&below, &origin, &along), 32768.0);
  const CvPoint far = cvPoint(7, INT_MAX);
  EXPECT_DOUBLE_EQ(DistFromPointToLine(&far, &left, &right), 4294967295.0);
}

// The turns of polylines whose steps span the whole range, as 33-bit differences.
TEST(ExtremeCoordinates, TurnConsistencyTakesExactDifferences) {
  const std::vector<cv::Point_<int>> turningOneWay{
      {INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN + 8, INT_MAX}};
  EXPECT_TRUE(checkTurnConsistency(turningOneWay));
  const std::vector<cv::Point_<int>> zigZag{
      {INT_MIN, INT_MIN}, {0, INT_MIN}, {0, INT_MAX}, {INT_MAX, INT_MAX}};
  EXPECT_FALSE(checkTurnConsistency(zigZag));
}

struct IntersectionCase {
  std::string name;
  CvPoint p1, p2, q1, q2;
  CvPoint2D32f expected;
};

void PrintTo(const IntersectionCase& c, std::ostream* os) { *os << c.name; }

// Numerators reach the cube of the coordinates: beyond 64 bits for these.
const IntersectionCase kIntersectionCases[] = {
    {"DiagonalsOfTheWholeRange", {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX},
     {INT_MAX, INT_MIN}, {-0.5f, -0.5f}},
    {"FarCorner", {2000000000, 0}, {2000000000, 1}, {0, -2000000000}, {1, -2000000000},
     {2e9f, -2e9f}},
    {"SteepLinesFarOut", {-2121727, 1000000000}, {-2121726, -1000000000}, {INT_MIN, 5},
     {INT_MAX, 5}, {-2121726.5f, 5.0f}},
};

class ExtremeIntersectionTest : public testing::TestWithParam<IntersectionCase> {};

TEST_P(ExtremeIntersectionTest, IsExact) {
  const IntersectionCase& c = GetParam();
  CvPoint2D32f out{};
  ASSERT_TRUE(LineIntersection(&c.p1, &c.p2, &c.q1, &c.q2, &out));
  EXPECT_FLOAT_EQ(out.x, c.expected.x);
  EXPECT_FLOAT_EQ(out.y, c.expected.y);
}

INSTANTIATE_TEST_SUITE_P(Lines, ExtremeIntersectionTest, testing::ValuesIn(kIntersectionCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pemko::test
