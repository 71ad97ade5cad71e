#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pemko.h"
#include "support/contour_fixture.h"
#include "support/quad_threshold_guard.h"

namespace pemko::test {
namespace {

// A corner as a test states it: at contour vertex `vertex` of the outline, `step` points further
// along the contour (vertex -1: a rebuilt corner, no contour point, placed at `point`).
struct CornerSetup {
  int vertex;
  int step;
  EdgeCategory category;
  int breakVertex;  // -1: none
  CvPoint2D32f point;
};

CornerSetup At(int vertex, int step = 0) { return {vertex, step, EDGE_COMPLETE, -1, {}}; }
CornerSetup PartialAt(int vertex, int breakVertex) {
  return {vertex, 0, EDGE_PARTIAL, breakVertex, {}};
}
CornerSetup Rebuilt(float x, float y, int breakVertex) {
  return {-1, 0, EDGE_PARTIAL, breakVertex, cvPoint2D32f(x, y)};
}

struct RefinementCase {
  std::string name;
  std::vector<CvPoint> polygon;  // the contour is its outline
  CornerSetup corners[4];
  CvPoint2D32f expected[4];
  float tolerance;
};

void PrintTo(const RefinementCase& testCase, std::ostream* os) { *os << testCase.name; }

struct Built {
  const CvSeq* contour;
  std::vector<CvPoint> outline;
  std::vector<Corner> corners;
};

Built Build(ContourFixture& fixture, const std::vector<CvPoint>& polygon,
            const CornerSetup (&setups)[4]) {
  std::vector<int> vertexIndex;
  Built built;
  built.outline = PolygonOutline(polygon, &vertexIndex);
  built.contour = fixture.MakeContour(built.outline);
  const int n = static_cast<int>(built.outline.size());
  for (const CornerSetup& setup : setups) {
    const int breakIndex = setup.breakVertex < 0 ? -1 : vertexIndex[setup.breakVertex];
    if (setup.vertex < 0) {
      built.corners.emplace_back(setup.point, -1, setup.category, breakIndex);
      continue;
    }
    const int index = ((vertexIndex[setup.vertex] + setup.step) % n + n) % n;
    built.corners.emplace_back(&built.outline[index], index, setup.category, breakIndex);
  }
  return built;
}

void ExpectSameCorner(const Corner& actual, const Corner& expected) {
  EXPECT_EQ(actual.point.x, expected.point.x);
  EXPECT_EQ(actual.point.y, expected.point.y);
  EXPECT_EQ(actual.contourIndex, expected.contourIndex);
  EXPECT_EQ(actual.edgeCategory, expected.edgeCategory);
  EXPECT_EQ(actual.breakIndex, expected.breakIndex);
}

void ExpectSameQuality(const QuadQuality& actual, const QuadQuality& expected) {
  EXPECT_EQ(actual.isValid, expected.isValid);
  EXPECT_EQ(actual.supportedPerimeter, expected.supportedPerimeter);
  EXPECT_EQ(actual.squaredCosineSum, expected.squaredCosineSum);
  EXPECT_EQ(actual.category, expected.category);
}

class RefineEdgesTest : public QuadThresholdGuard,
                        public ::testing::WithParamInterface<RefinementCase> {
 protected:
  void SetUp() override {
    QuadThresholdGuard::SetUp();
    Quad::minQuadArea = 1000;
    Quad::minQuadEdgeLength = 35;
  }
  ContourFixture fixture_;
};

TEST_P(RefineEdgesTest, MovesCornersOntoTheEdgeLines) {
  const RefinementCase& testCase = GetParam();
  const Built built = Build(fixture_, testCase.polygon, testCase.corners);
  Quad quad(built.contour, built.corners.data());
  ASSERT_TRUE(quad.GetQuality()->isValid);
  quad.RefineEdges();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("corner " + std::to_string(i));
    EXPECT_NEAR(quad.GetCorner(i)->point.x, testCase.expected[i].x, testCase.tolerance);
    EXPECT_NEAR(quad.GetCorner(i)->point.y, testCase.expected[i].y, testCase.tolerance);
  }
}

TEST_P(RefineEdgesTest, SecondCallChangesNothingAndNothingButPointsChanges) {
  const RefinementCase& testCase = GetParam();
  const Built built = Build(fixture_, testCase.polygon, testCase.corners);
  Quad quad(built.contour, built.corners.data());
  const QuadQuality quality = *quad.GetQuality();
  quad.RefineEdges();
  const Quad once = quad;
  quad.RefineEdges();
  ExpectSameQuality(*quad.GetQuality(), quality);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("corner " + std::to_string(i));
    ExpectSameCorner(*quad.GetCorner(i), *once.GetCorner(i));
    Corner unmoved = built.corners[i];
    unmoved.point = once.GetCorner(i)->point;
    ExpectSameCorner(*once.GetCorner(i), unmoved);
  }
}

std::vector<RefinementCase> RefinementCases() {
  const std::vector<CvPoint> rectangle{cvPoint(20, 20), cvPoint(120, 20), cvPoint(120, 80),
                                       cvPoint(20, 80)};
  const CvPoint2D32f rectangleCorners[4] = {{20, 20}, {120, 20}, {120, 80}, {20, 80}};
  const std::vector<CvPoint> tilted{cvPoint(30, 10), cvPoint(110, 30), cvPoint(90, 110),
                                    cvPoint(10, 90)};
  // A square whose left side is interrupted by a notch from (20, 90) to (20, 50).
  const std::vector<CvPoint> notched{cvPoint(20, 20), cvPoint(120, 20), cvPoint(120, 120),
                                     cvPoint(20, 120), cvPoint(20, 90),  cvPoint(40, 70),
                                     cvPoint(20, 50)};
  // A square with its corner (20, 20) cut off between (50, 20) and (20, 50).
  const std::vector<CvPoint> cut{cvPoint(50, 20), cvPoint(120, 20), cvPoint(120, 120),
                                 cvPoint(20, 120), cvPoint(20, 50)};
  const CvPoint2D32f squareCorners[4] = {{20, 20}, {120, 20}, {120, 120}, {20, 120}};
  auto cornersOf = [](const CvPoint2D32f (&c)[4], RefinementCase& testCase) {
    for (int i = 0; i < 4; ++i) testCase.expected[i] = c[i];
  };
  std::vector<RefinementCase> cases;
  RefinementCase exact{"ExactRectangle", rectangle, {At(0), At(1), At(2), At(3)}, {}, 1e-3f};
  cornersOf(rectangleCorners, exact);
  cases.push_back(exact);
  // Each corner one point further along the contour; every run then still lies on its edge.
  RefinementCase off{"CornersOnePointOn", rectangle, {At(0, 1), At(1, 1), At(2, 1), At(3, 1)},
                     {}, 1e-3f};
  cornersOf(rectangleCorners, off);
  cases.push_back(off);
  // Rasterised sides: the fitted lines lie within half a pixel of the true ones.
  RefinementCase rough{"TiltedSquareCornersOnePointOn", tilted,
                       {At(0, 1), At(1, 1), At(2, 1), At(3, 1)},
                       {{30, 10}, {110, 30}, {90, 110}, {10, 90}}, 0.5f};
  cases.push_back(rough);
  // The corners rounded off by two pixels, and each corner's index three points before the
  // rounding, on the edge that arrives there, as the segment path cuts such outlines: every run
  // starts with points of the edge before it, which the fit leaves out.
  const std::vector<CvPoint> rounded{cvPoint(22, 20),  cvPoint(118, 20), cvPoint(120, 22),
                                     cvPoint(120, 118), cvPoint(118, 120), cvPoint(22, 120),
                                     cvPoint(20, 118),  cvPoint(20, 22)};
  RefinementCase early{"CornerIndicesBeforeRoundedCorners", rounded,
                       {At(7, -3), At(1, -3), At(3, -3), At(5, -3)}, {}, 1e-3f};
  cornersOf(squareCorners, early);
  cases.push_back(early);
  RefinementCase onePartial{"OnePartialEdgeSkipsTheNotch", notched,
                            {{0, 0, EDGE_COMPLETE, 6, {}}, At(1), At(2), PartialAt(3, 4)},
                            {}, 1e-3f};
  cornersOf(squareCorners, onePartial);
  cases.push_back(onePartial);
  RefinementCase twoPartial{"TwoPartialEdgesRebuildCorner0", cut,
                            {Rebuilt(18.5f, 21.5f, 0), At(1), At(2), PartialAt(3, 4)}, {}, 1e-3f};
  cornersOf(squareCorners, twoPartial);
  cases.push_back(twoPartial);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Quads, RefineEdgesTest, ::testing::ValuesIn(RefinementCases()),
                         [](const auto& info) { return info.param.name; });

TEST(RefineEdges, CornerBetweenParallelLinesStays) {
  ContourFixture fixture;
  // Corner 1 sits in the middle of the top side, so the lines of edges 0 and 1 coincide; the
  // closing edge runs over two sides of the square.
  const std::vector<CvPoint> square{cvPoint(10, 10), cvPoint(110, 10), cvPoint(110, 110),
                                    cvPoint(10, 110)};
  Built built = Build(fixture, square, {At(0), At(0, 50), At(1), At(2)});
  built.corners[1].point = cvPoint2D32f(61, 11);
  Quad quad(built.contour, built.corners.data());
  quad.RefineEdges();
  EXPECT_EQ(quad.GetCorner(1)->point.x, 61.0f);
  EXPECT_EQ(quad.GetCorner(1)->point.y, 11.0f);
  EXPECT_NEAR(quad.GetCorner(2)->point.x, 110, 1e-3);
  EXPECT_NEAR(quad.GetCorner(2)->point.y, 10, 1e-3);
  // Corners 3 and 0 move along the right and the top side to where the slanted closing line
  // crosses them.
  EXPECT_NEAR(quad.GetCorner(3)->point.x, 110, 1e-3);
  EXPECT_GT(std::fabs(quad.GetCorner(3)->point.y - 110), 1);
  EXPECT_NEAR(quad.GetCorner(0)->point.y, 10, 1e-3);
  EXPECT_GT(std::fabs(quad.GetCorner(0)->point.x - 10), 1);
}

}  // namespace
}  // namespace pemko::test
