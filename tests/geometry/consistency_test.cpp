/*
 * Pins down checkSignConsistency and checkTurnConsistency, which tell whether neighbouring values,
 * or neighbouring turns of a polyline, avoid opposite signs. Both take a whole list or a range of
 * indices, and answer false when fewer than three entries are in it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "pemko.h"

namespace pemko {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct SignCase {
  std::string name;
  std::vector<double> values;
  bool consistent;
};

void PrintTo(const SignCase& c, std::ostream* os) { *os << c.name; }

class SignConsistency : public testing::TestWithParam<SignCase> {};

TEST_P(SignConsistency, WholeList) {
  EXPECT_EQ(checkSignConsistency(GetParam().values), GetParam().consistent);
}

// Only neighbours count: {1, -1, 2} fails, but in {1, 0, -1} the zero is opposite to neither side.
// A NaN passes likewise, since it is neither above nor below zero.
INSTANTIATE_TEST_SUITE_P(
    Lists, SignConsistency,
    testing::ValuesIn(std::vector<SignCase>{
        {"Increasing", {1, 2, 3}, true},
        {"AllNegative", {-1, -2, -3}, true},
        {"AllZero", {0, 0, 0}, true},
        {"FlipInTheMiddle", {1, -1, 2}, false},
        {"FlipAtTheFront", {-1, 2, 3}, false},
        {"FlipAtTheEnd", {1, 2, -0.5}, false},
        {"ZeroBridgesOppositeSigns", {1, 0, -1}, true},
        {"EndsAreNotCompared", {-1, 0, 0, 1}, true},
        {"NaNDoesNotFail", {1, kNaN, -1}, true},
        {"TwoValues", {1, 2}, false},
        {"OneValue", {1}, false},
        {"Empty", {}, false},
    }),
    [](const testing::TestParamInfo<SignCase>& info) { return info.param.name; });

TEST(SignConsistencyRange, LooksOnlyInsideItsRange) {
  const std::vector<double> values{1, -1, 2, 3, 4, -5};
  // Both ends are included: 2 to 4 covers the values 2, 3 and 4, whereas 1 to 3 takes in the -1
  // and 2 to 5 the -5.
  EXPECT_TRUE(checkSignConsistency(values, 2, 4));
  EXPECT_FALSE(checkSignConsistency(values, 1, 3));
  EXPECT_FALSE(checkSignConsistency(values, 2, 5));
}

TEST(SignConsistencyRange, NeedsThreeValues) {
  const std::vector<double> values{1, 2, 3, 4};
  EXPECT_FALSE(checkSignConsistency(values, 1, 2));
  EXPECT_FALSE(checkSignConsistency(values, 3, 3));
  EXPECT_TRUE(checkSignConsistency(values, 1, 3));
}

TEST(SignConsistencyRange, ReversedRangeHoldsNothing) {
  const std::vector<double> values{1, 2, 3, 4, 5};
  EXPECT_FALSE(checkSignConsistency(values, 4, 1));
}

using Polyline = std::vector<cv::Point_<int>>;

struct TurnCase {
  std::string name;
  Polyline points;
  bool consistent;
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class TurnConsistency : public testing::TestWithParam<TurnCase> {};

TEST_P(TurnConsistency, WholeList) {
  EXPECT_EQ(checkTurnConsistency(GetParam().points), GetParam().consistent);
}

// Three points make one turn, which is enough. In the straight-step case the turns are 1, 0 and
// -1, and the zero keeps the opposite signs from meeting. In the large case the first turn is
// 60000 * 60000 = 3.6e9, beyond the int maximum of about 2.1e9.
INSTANTIATE_TEST_SUITE_P(
    Polylines, TurnConsistency,
    testing::ValuesIn(std::vector<TurnCase>{
        {"ConvexPolygon", {{0, 0}, {10, 0}, {14, 6}, {10, 12}, {0, 12}, {-3, 6}}, true},
        {"ZigZag", {{0, 0}, {1, 0}, {2, 1}, {3, 0}}, false},
        {"StraightStepResetsTheComparison", {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}}, true},
        {"StraightLine", {{0, 0}, {1, 1}, {2, 2}}, true},
        // Turns of 3.6e9 and 6e4 have the same sign; they are formed in double, not int.
        {"LargeTurnsDoNotOverflow",
         {{0, 0}, {60000, 0}, {120000, 60000}, {180000, 120001}},
         true},
        {"TwoPoints", {{0, 0}, {1, 0}}, false},
        {"Empty", {}, false},
    }),
    [](const testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

TEST(TurnConsistencyRange, LooksOnlyInsideItsRange) {
  // A zig-zag at the front, then a steady left bend.
  const Polyline points{{0, 0}, {1, 0}, {2, 1}, {3, 0}, {5, 0}, {6, 1}, {6, 3}};
  // The turns are 1, -2, 2, 2 and 2. Points 3 to 6 form just the last two, points 0 to 3 the first
  // two, and points 4 to 5 none.
  EXPECT_FALSE(checkTurnConsistency(points));
  EXPECT_TRUE(checkTurnConsistency(points, 3, 6));
  EXPECT_FALSE(checkTurnConsistency(points, 0, 3));
  EXPECT_FALSE(checkTurnConsistency(points, 4, 5));
}

}  // namespace
}  // namespace pemko
