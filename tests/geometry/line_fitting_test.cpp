#include <gtest/gtest.h>
#include <opencv2/imgproc/imgproc_c.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/contour_points.h"
#include "geometry/line_fitting.h"
#include "pemko.h"
#include "support/contour_fixture.h"

namespace pemko::test {
namespace {

constexpr int kContourSize = 100;

// Scattered points, so that fits of different point sets, or of the same set in another order,
// tell apart.
std::vector<CvPoint> ScatteredPoints() {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> coordinate(0, 400);
  std::vector<CvPoint> points;
  for (int i = 0; i < kContourSize; ++i) points.push_back(cvPoint(coordinate(random), coordinate(random)));
  return points;
}

struct Line {
  float v[4];
};

// cvFitLine over the listed contour points, in the listed order.
Line ReferenceFit(const std::vector<CvPoint>& points, const std::vector<int>& indices) {
  std::vector<CvPoint2D32f> data;
  for (int i : indices) data.push_back(cvPoint2D32f(points[i].x, points[i].y));
  CvMat matrix = cvMat(1, static_cast<int>(data.size()), CV_32FC2, data.data());
  Line line;
  cvFitLine(&matrix, CV_DIST_L2, 0, 0.01, 0.01, line.v);
  return line;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> indices;
  for (int i = from; i < to; ++i) indices.push_back(i);
  return indices;
}

std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void ExpectSameLine(const Line& actual, const Line& expected) {
  for (int k = 0; k < 4; ++k) EXPECT_EQ(actual.v[k], expected.v[k]) << "element " << k;
}

struct RunCase {
  std::string name;
  int s, e;
  std::vector<int> points;  // the contour points the fit must use, in order
};

void PrintTo(const RunCase& testCase, std::ostream* os) { *os << testCase.name; }

class FitLineToSegmentTest : public ::testing::TestWithParam<std::tuple<RunCase, bool>> {};

TEST_P(FitLineToSegmentTest, FitsTheRunsPoints) {
  const auto& [testCase, fragmented] = GetParam();
  ContourFixture fixture;
  const std::vector<CvPoint> points = ScatteredPoints();
  const CvSeq* contour =
      fragmented ? fixture.MakeFragmentedContour(points, 9) : fixture.MakeContour(points);
  Line line;
  FitLineToSegment(contour, testCase.s, testCase.e, line.v);
  ExpectSameLine(line, ReferenceFit(points, testCase.points));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FitLineToSegmentTest,
    ::testing::Combine(
        ::testing::ValuesIn(std::vector<RunCase>{
            {"Forward", 10, 20, Range(10, 20)},
            {"Wrapping", 97, 3, {97, 98, 99, 0, 1, 2}},
            {"NegativeStart", -3, 3, {97, 98, 99, 0, 1, 2}},
            {"NegativeEnd", 95, -1, {95, 96, 97, 98}},
            {"IndicesBeyondTheSize", 197, 103, {97, 98, 99, 0, 1, 2}},
            {"TwoPoints", 40, 42, {40, 41}},
            {"Empty", 40, 40, {40, 40}},
            {"OnePoint", 40, 41, {40, 41}},
            {"OnePointAtTheEnd", 99, 0, {99, 0}},
            // Signs that differ keep the stated length: 99 - (-1) is a run of all 100 points
            // from the last one on, and -98 - 3 + 100 = -1 is a short run through 3 and 2.
            {"MixedSignsWholeContour", -1, 99, Concat({99}, Range(0, 99))},
            {"MixedSignsNegativeLength", 3, -98, {3, 2}},
        }),
        ::testing::Bool()),
    [](const auto& info) {
      return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_Fragmented" : "_OneBlock");
    });

struct TwoRunCase {
  std::string name;
  int s1, e1, s2, e2;
  std::vector<int> points;
};

void PrintTo(const TwoRunCase& testCase, std::ostream* os) { *os << testCase.name; }

class FitLineToTwoSegmentsTest : public ::testing::TestWithParam<std::tuple<TwoRunCase, bool>> {};

TEST_P(FitLineToTwoSegmentsTest, FitsBothRunsPoints) {
  const auto& [testCase, fragmented] = GetParam();
  ContourFixture fixture;
  const std::vector<CvPoint> points = ScatteredPoints();
  const CvSeq* contour =
      fragmented ? fixture.MakeFragmentedContour(points, 9) : fixture.MakeContour(points);
  Line line;
  FitLineToTwoSegments(contour, testCase.s1, testCase.e1, testCase.s2, testCase.e2, line.v);
  ExpectSameLine(line, ReferenceFit(points, testCase.points));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FitLineToTwoSegmentsTest,
    ::testing::Combine(
        ::testing::ValuesIn(std::vector<TwoRunCase>{
            {"Apart", 10, 15, 30, 35, Concat(Range(10, 15), Range(30, 35))},
            {"SecondBeforeFirst", 30, 35, 10, 15, Concat(Range(30, 35), Range(10, 15))},
            {"Overlapping", 10, 20, 15, 25, Concat(Range(10, 20), Range(15, 25))},
            {"FirstWraps", 97, 2, 5, 8, {97, 98, 99, 0, 1, 5, 6, 7}},
            {"NegativeIndices", -3, 0, 50, -48, {97, 98, 99, 50, 51}},
            {"FourPoints", 10, 12, 30, 32, {10, 11, 30, 31}},
            {"ThreePoints", 10, 11, 30, 32, {10, 10, 30, 30}},
            {"EmptyAndThree", 10, 10, 30, 33, {10, 10, 30, 30}},
            {"BothEmpty", 10, 10, 30, 30, {10, 10, 30, 30}},
            // A run of negative length (3 to -98, see above) adds no points.
            {"NegativeLengthAddsNothing", 3, -98, 10, 16, Range(10, 16)},
        }),
        ::testing::Bool()),
    [](const auto& info) {
      return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_Fragmented" : "_OneBlock");
    });

// The outline of a rectangle whose left side is interrupted by a notch between (20, 90) and
// (20, 50); vertexIndices receives the outline indices of the six vertices.
std::vector<CvPoint> NotchedRectangle(std::vector<int>* vertexIndices) {
  return PolygonOutline({cvPoint(20, 20), cvPoint(120, 20), cvPoint(120, 120), cvPoint(20, 120),
                         cvPoint(20, 90), cvPoint(40, 70), cvPoint(20, 50)},
                        vertexIndices);
}

TEST(FitLine, HorizontalRunGivesAHorizontalLine) {
  ContourFixture fixture;
  std::vector<int> v;
  const CvSeq* contour = fixture.MakeContour(NotchedRectangle(&v));
  Line line;
  FitLineToSegment(contour, v[0], v[1], line.v);
  EXPECT_FLOAT_EQ(std::fabs(line.v[0]), 1.0f);
  EXPECT_NEAR(line.v[1], 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(line.v[3], 20.0f);
}

TEST(FitLine, CollinearRunsAcrossAGapGiveTheirCommonLine) {
  ContourFixture fixture;
  std::vector<int> v;
  const CvSeq* contour = fixture.MakeContour(NotchedRectangle(&v));
  // From (20, 120) down to (20, 90), and from (20, 50) to (20, 20) across the wrap to index 0.
  Line line;
  FitLineToTwoSegments(contour, v[3], v[4], v[6], v[0], line.v);
  EXPECT_NEAR(line.v[0], 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(std::fabs(line.v[1]), 1.0f);
  EXPECT_FLOAT_EQ(line.v[2], 20.0f);
  // The notch between the runs would pull a fit of the whole stretch off the line.
  FitLineToSegment(contour, v[3], v[0], line.v);
  EXPECT_GT(line.v[2], 22.0f);
}

TEST(FitLine, ShortPairGoesThroughTheRunStarts) {
  ContourFixture fixture;
  std::vector<int> v;
  const CvSeq* contour = fixture.MakeContour(NotchedRectangle(&v));
  // One point at the corner (20, 20), two from the corner (120, 20) down the right side.
  Line line;
  FitLineToTwoSegments(contour, v[0], v[0] + 1, v[1], v[1] + 2, line.v);
  EXPECT_FLOAT_EQ(std::fabs(line.v[0]), 1.0f);
  EXPECT_NEAR(line.v[1], 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(line.v[3], 20.0f);
}

// The top side of the notched rectangle, run from three points down its left side to two points
// before the corner (120, 20); the left and right sides are the lines to keep away from.
struct AwayFromSides {
  ContourFixture fixture;
  std::vector<int> v;
  std::vector<CvPoint> scratch;
  std::vector<CvPoint2D32f> fitPoints;
  const CvSeq* contour = fixture.MakeContour(NotchedRectangle(&v));
  detail::ContourPoints points{contour, scratch};
  detail::ContourRun run{v[6] + 27, v[1] - 2};  // (20, 23) .. (117, 20)
  const float left[4] = {0, 1, 20, 0};
  const float right[4] = {0, 1, 120, 0};

  bool Fit(double margin, detail::KeptPoints kept, Line& line) {
    return detail::FitLineAwayFromLines(points, &run, 1, left, right, margin, kept, line.v,
                                        fitPoints);
  }
};

TEST(FitLineAwayFromLines, LeavesOutThePointsNearTheOtherLines) {
  AwayFromSides sides;
  Line line;
  ASSERT_TRUE(sides.Fit(1.5, {4, 0.5}, line));
  // Only the points of the top side from (22, 20) on remain.
  EXPECT_FLOAT_EQ(std::fabs(line.v[0]), 1.0f);
  EXPECT_NEAR(line.v[1], 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(line.v[3], 20.0f);
  // With no margin the points down the left side tilt the line.
  ASSERT_TRUE(sides.Fit(0, {4, 0.5}, line));
  EXPECT_GT(std::fabs(line.v[1]), 1e-3);
}

TEST(FitLineAwayFromLines, TooFewPointsLeftKeepTheLine) {
  AwayFromSides sides;
  Line line{{1, 2, 3, 4}};
  // 41 of the run's 101 points lie 30 px or more from both sides: fewer than half.
  EXPECT_FALSE(sides.Fit(30, {4, 0.5}, line));
  EXPECT_FALSE(sides.Fit(1.5, {200, 0}, line));
  ExpectSameLine(line, Line{{1, 2, 3, 4}});
  EXPECT_TRUE(sides.Fit(30, {4, 0.3}, line));
}

}  // namespace
}  // namespace pemko::test
