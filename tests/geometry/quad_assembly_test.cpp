#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "pemko.h"
#include "support/contour_fixture.h"
#include "support/quad_scenes.h"

namespace pemko {
namespace {

using test::ContourFixture;
using test::HiddenCornerSquare;
using test::OccludedEdgeSquare;
using test::PolygonContour;
using test::TracePolygon;

const CvPoint kImage{400, 400};

std::vector<CvPoint> Square() { return {{10, 10}, {110, 10}, {110, 110}, {10, 110}}; }

void ExpectCorner(const Quad& quad, int k, const CvPoint2D32f& point, int contourIndex,
                  EdgeCategory edge, int breakIndex) {
  SCOPED_TRACE(testing::Message() << "corner " << k);
  const Corner& corner = *quad.GetCorner(k);
  EXPECT_EQ(corner.point.x, point.x);
  EXPECT_EQ(corner.point.y, point.y);
  EXPECT_EQ(corner.contourIndex, contourIndex);
  EXPECT_EQ(corner.edgeCategory, edge);
  EXPECT_EQ(corner.breakIndex, breakIndex);
}

// Runs FindQuads on hand-written segment lists and keeps the lists for inspection.
class FindQuadsTest : public testing::Test {
 protected:
  std::vector<Quad> Find(const PolygonContour& scene, const std::vector<int>& vertexNumbers,
                         const CvPoint& imageSize = kImage) {
    segments_ = fixture_.MakeIntSeq(scene.Breakpoints(vertexNumbers));
    FindQuads(scene.contour, segments_, quads_, imageSize);
    return ContourFixture::QuadsOf(quads_);
  }
  std::vector<int> SegmentList() const { return ContourFixture::ToVector(segments_); }

  ContourFixture fixture_;
  CvSeq* segments_ = nullptr;
  CvSeq* quads_ = fixture_.NewQuadSeq();
};

TEST_F(FindQuadsTest, FewerThanFourBreakpointsGiveNothing) {
  const PolygonContour square = TracePolygon(fixture_, Square());
  for (const std::vector<int>& vertices :
       {std::vector<int>{}, std::vector<int>{0}, std::vector<int>{0, 1},
        std::vector<int>{0, 1, 2}}) {
    SCOPED_TRACE(testing::Message() << vertices.size() << " breakpoints");
    EXPECT_TRUE(Find(square, vertices).empty());
    EXPECT_EQ(SegmentList(), square.Breakpoints(vertices));
  }
}

TEST_F(FindQuadsTest, CleanSquareGivesOneCompleteQuad) {
  const PolygonContour square = TracePolygon(fixture_, Square());
  const std::vector<Quad> quads = Find(square, {0, 1, 2, 3});
  ASSERT_EQ(quads.size(), 1u);
  for (int k = 0; k < 4; ++k) {
    ExpectCorner(quads[0], k, square.Point(k), square.index[k], EDGE_COMPLETE, -1);
  }
  EXPECT_EQ(quads[0].GetQuality()->category, QUAD_COMPLETE);
  EXPECT_EQ(SegmentList(), square.Breakpoints({0, 1, 2, 3}));  // four: nothing appended
}

TEST_F(FindQuadsTest, CornersFollowTheListInEitherDirection) {
  const PolygonContour square = TracePolygon(fixture_, Square());
  const std::vector<Quad> quads = Find(square, {3, 2, 1, 0});
  ASSERT_EQ(quads.size(), 1u);
  ExpectCorner(quads[0], 0, square.Point(3), square.index[3], EDGE_COMPLETE, -1);
  ExpectCorner(quads[0], 1, square.Point(2), square.index[2], EDGE_COMPLETE, -1);
}

TEST_F(FindQuadsTest, BowTieOrderGivesNothing) {
  const PolygonContour square = TracePolygon(fixture_, Square());
  EXPECT_TRUE(Find(square, {0, 2, 1, 3}).empty());
}

TEST_F(FindQuadsTest, SmallSquareFailsItsQuality) {
  const PolygonContour square = TracePolygon(fixture_, {{10, 10}, {30, 10}, {30, 30}, {10, 30}});
  EXPECT_TRUE(Find(square, {0, 1, 2, 3}).empty());
}

// A dart: its corner (75,75) points into the outline, yet its angles, edges and area pass.
std::vector<CvPoint> Dart() { return {{75, 75}, {110, 10}, {110, 110}, {10, 110}}; }

TEST_F(FindQuadsTest, DartIsNoQuadAlthoughItsQualityPasses) {
  const PolygonContour dart = TracePolygon(fixture_, Dart());
  Corner corners[4];
  for (int k = 0; k < 4; ++k) corners[k] = Corner(dart.Point(k), dart.index[k], EDGE_COMPLETE, -1);
  ASSERT_TRUE(Quad(dart.contour, corners).GetQuality()->isValid);
  EXPECT_TRUE(Find(dart, {0, 1, 2, 3}).empty());
}

TEST_F(FindQuadsTest, InterruptedClosingEdgeGivesOnePartialEdgeQuad) {
  using V = OccludedEdgeSquare;
  const PolygonContour scene = TracePolygon(fixture_, V::Vertices());
  const std::vector<int> list{V::kE2, V::kC0, V::kC1, V::kC2, V::kC3, V::kE1};
  const std::vector<Quad> quads = Find(scene, list);
  ASSERT_EQ(quads.size(), 1u);
  const Quad& quad = quads[0];
  ExpectCorner(quad, 0, scene.Point(V::kC0), scene.index[V::kC0], EDGE_COMPLETE,
               scene.index[V::kE2]);
  ExpectCorner(quad, 1, scene.Point(V::kC1), scene.index[V::kC1], EDGE_COMPLETE, -1);
  ExpectCorner(quad, 2, scene.Point(V::kC2), scene.index[V::kC2], EDGE_COMPLETE, -1);
  ExpectCorner(quad, 3, scene.Point(V::kC3), scene.index[V::kC3], EDGE_PARTIAL,
               scene.index[V::kE1]);
  EXPECT_EQ(quad.GetQuality()->category, QUAD_ONE_PARTIAL_EDGE);
  EXPECT_DOUBLE_EQ(quad.GetQuality()->supportedPerimeter, 360.0);
}

// Two squares joined by a bridge between the right side of the left one and the left side of
// the right one; each square's closing edge is interrupted where the bridge leaves it.
std::vector<CvPoint> Dumbbell() {
  return {{110, 70},  {110, 110}, {10, 110},  {10, 10},   {110, 10},  {110, 50},
          {200, 50},  {200, 10},  {300, 10},  {300, 110}, {200, 110}, {200, 70}};
}

TEST_F(FindQuadsTest, FirstOnePartialEdgeFitEndsTheSearch) {
  const PolygonContour scene = TracePolygon(fixture_, Dumbbell());
  const std::vector<Quad> leftFirst = Find(scene, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  ASSERT_EQ(leftFirst.size(), 1u);
  EXPECT_EQ(leftFirst[0].GetCorner(0)->contourIndex, scene.index[1]);

  cvClearSeq(quads_);
  const std::vector<Quad> rightFirst = Find(scene, {6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5});
  ASSERT_EQ(rightFirst.size(), 1u);
  EXPECT_EQ(rightFirst[0].GetCorner(0)->contourIndex, scene.index[7]);
}

struct LeaveCase {
  std::string name;
  CvPoint e2;  // where the contour rejoins the closing edge line x = 10
  CvPoint e1;  // where it leaves it
  bool found;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class OnePartialEdgeThreshold : public testing::TestWithParam<LeaveCase> {};

// The middle corners lie 100 from the closing edge line: the threshold is 10, exclusive.
TEST_P(OnePartialEdgeThreshold, NeighboursMustLieCloserThanATenthOfTheHeight) {
  using V = OccludedEdgeSquare;
  std::vector<CvPoint> vertices = V::Vertices();
  vertices[V::kE2] = GetParam().e2;
  vertices[V::kE1] = GetParam().e1;
  ContourFixture fixture;
  const PolygonContour scene = TracePolygon(fixture, vertices);
  CvSeq* segments = fixture.MakeIntSeq(
      scene.Breakpoints({V::kE2, V::kC0, V::kC1, V::kC2, V::kC3, V::kE1}));
  CvSeq* quads = fixture.NewQuadSeq();
  FindQuads(scene.contour, segments, quads, kImage);
  const std::vector<Quad> found = ContourFixture::QuadsOf(quads);
  const bool onePartial = std::any_of(found.begin(), found.end(), [](const Quad& q) {
    return q.GetQuality()->category == QUAD_ONE_PARTIAL_EDGE;
  });
  EXPECT_EQ(onePartial, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Neighbours, OnePartialEdgeThreshold,
    testing::ValuesIn(std::vector<LeaveCase>{
        {"BothOnTheLine", {10, 40}, {10, 80}, true},
        {"LeavingPointJustInside", {10, 40}, {19, 80}, true},
        {"LeavingPointAtTheThreshold", {10, 40}, {20, 80}, false},
        {"RejoiningPointAtTheThreshold", {20, 40}, {10, 80}, false},
    }),
    [](const testing::TestParamInfo<LeaveCase>& info) { return info.param.name; });

TEST_F(FindQuadsTest, HiddenCornerIsRebuiltAtTheEdgeLinesIntersection) {
  using V = HiddenCornerSquare;
  const PolygonContour scene = TracePolygon(fixture_, V::Vertices());
  const std::vector<Quad> quads = Find(scene, {V::kE, V::kQ1, V::kQ2, V::kQ3, V::kZ});
  ASSERT_EQ(quads.size(), 1u);
  const Quad& quad = quads[0];
  ExpectCorner(quad, 0, {10, 10}, -1, EDGE_PARTIAL, scene.index[V::kE]);
  ExpectCorner(quad, 1, scene.Point(V::kQ1), scene.index[V::kQ1], EDGE_COMPLETE, -1);
  ExpectCorner(quad, 2, scene.Point(V::kQ2), scene.index[V::kQ2], EDGE_COMPLETE, -1);
  ExpectCorner(quad, 3, scene.Point(V::kQ3), scene.index[V::kQ3], EDGE_PARTIAL,
               scene.index[V::kZ]);
  EXPECT_EQ(quad.GetQuality()->category, QUAD_TWO_PARTIAL_EDGES);
}

struct RotationScene {
  std::string name;
  std::vector<CvPoint> vertices;  // the breakpoints, in contour order
  CvPoint2D32f rebuilt;           // where the hidden corner would be rebuilt
  bool found;
};

void PrintTo(const RotationScene& c, std::ostream* os) { *os << c.name; }

class HiddenCornerFromAnyStart
    : public testing::TestWithParam<std::tuple<RotationScene, int>> {};

// Every window is tried for a hidden corner, the one that starts at breakpoint 0 last, with
// the turns continued past the end of the list.
TEST_P(HiddenCornerFromAnyStart, RotatedListsAgree) {
  // Named one by one: a lambda below uses the scene, and C++17 lambdas cannot capture the names
  // of a structured binding.
  const RotationScene& scene = std::get<0>(GetParam());
  const int rotation = std::get<1>(GetParam());
  const int count = static_cast<int>(scene.vertices.size());
  std::vector<int> rotated;
  for (int k = 0; k < count; ++k) rotated.push_back((k + rotation) % count);
  ContourFixture fixture;
  const PolygonContour polygon = TracePolygon(fixture, scene.vertices);
  CvSeq* segments = fixture.MakeIntSeq(polygon.Breakpoints(rotated));
  CvSeq* quads = fixture.NewQuadSeq();
  FindQuads(polygon.contour, segments, quads, kImage);
  const std::vector<Quad> found = ContourFixture::QuadsOf(quads);
  const bool rebuilt = std::any_of(found.begin(), found.end(), [&](const Quad& q) {
    const Corner& corner = *q.GetCorner(0);
    return corner.contourIndex == -1 && corner.point.x == scene.rebuilt.x &&
           corner.point.y == scene.rebuilt.y;
  });
  EXPECT_EQ(rebuilt, scene.found);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, HiddenCornerFromAnyStart,
    testing::Combine(
        testing::ValuesIn(std::vector<RotationScene>{
            {"HiddenCornerSquare", HiddenCornerSquare::Vertices(), {10, 10}, true},
            // The dart's corners (110,10), (110,110), (10,110) all bend one way, but its edge
            // lines meet at (75,75), inside the outline, where the bend is the other way.
            {"DartWithBothEdgesLeadingIn",
             {{61, 101}, {110, 10}, {110, 110}, {10, 110}, {36, 96}},
             {75, 75},
             false},
        }),
        testing::Range(0, 5)),
    [](const testing::TestParamInfo<std::tuple<RotationScene, int>>& info) {
      return std::get<0>(info.param).name + "Rotation" +
             std::to_string(std::get<1>(info.param));
    });

TEST_F(FindQuadsTest, OnePartialEdgeIsNotTriedAtBreakpointZero) {
  using V = OccludedEdgeSquare;
  const PolygonContour scene = TracePolygon(fixture_, V::Vertices());
  for (const Quad& quad : Find(scene, {V::kC0, V::kC1, V::kC2, V::kC3, V::kE1, V::kE2})) {
    EXPECT_NE(quad.GetQuality()->category, QUAD_ONE_PARTIAL_EDGE);
  }
}

// The contour goes on straight down past corner 3 of the square (10,10)-(110,110) into a flap,
// so corner 3 bends the other way from the rest, although it leaves along the closing edge line.
TEST_F(FindQuadsTest, OnePartialEdgeNeedsTheLastCornerToBendLikeTheOthers) {
  const PolygonContour scene = TracePolygon(
      fixture_,
      {{10, 40}, {10, 10}, {110, 10}, {110, 110}, {10, 110}, {10, 140}, {-20, 140}, {-20, 40}});
  for (const Quad& quad : Find(scene, {0, 1, 2, 3, 4, 5})) {
    EXPECT_NE(quad.GetQuality()->category, QUAD_ONE_PARTIAL_EDGE);
  }
}

TEST_F(FindQuadsTest, FiveOrMoreBreakpointsContinueTheSegmentList) {
  using V = HiddenCornerSquare;
  const PolygonContour scene = TracePolygon(fixture_, V::Vertices());
  const std::vector<int> list = scene.Breakpoints({V::kE, V::kQ1, V::kQ2, V::kQ3, V::kZ});
  Find(scene, {V::kE, V::kQ1, V::kQ2, V::kQ3, V::kZ});
  std::vector<int> expected = list;
  expected.insert(expected.end(), list.begin(), list.begin() + 4);
  EXPECT_EQ(SegmentList(), expected);

  // Also when the search ends early on a one-partial-edge fit.
  using O = OccludedEdgeSquare;
  const PolygonContour occluded = TracePolygon(fixture_, O::Vertices());
  const std::vector<int> vertices{O::kE2, O::kC0, O::kC1, O::kC2, O::kC3, O::kE1};
  const std::vector<int> occludedList = occluded.Breakpoints(vertices);
  Find(occluded, vertices);
  EXPECT_EQ(SegmentList().size(), occludedList.size() + 4);
}

TEST_F(FindQuadsTest, FiveOrMoreBreakpointsNeverGiveACompleteQuad) {
  const PolygonContour square = TracePolygon(fixture_, {{10, 10}, {60, 10}, {110, 10},
                                                        {110, 110}, {10, 110}});
  for (const Quad& quad : Find(square, {0, 1, 2, 3, 4})) {
    EXPECT_NE(quad.GetQuality()->category, QUAD_COMPLETE);
  }
}

TEST_F(FindQuadsTest, AppendsAfterTheQuadsOfEarlierContours) {
  const PolygonContour square = TracePolygon(fixture_, Square());
  ASSERT_EQ(Find(square, {0, 1, 2, 3}).size(), 1u);
  using V = HiddenCornerSquare;
  const PolygonContour hidden = TracePolygon(fixture_, V::Vertices());
  const std::vector<Quad> quads = Find(hidden, {V::kE, V::kQ1, V::kQ2, V::kQ3, V::kZ});
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].GetQuality()->category, QUAD_COMPLETE);
  EXPECT_EQ(quads[1].GetQuality()->category, QUAD_TWO_PARTIAL_EDGES);
}

struct RebuiltCornerCase {
  std::string name;
  int h;            // the closing edge meets the first edge's line h / (side - h) left of x0
  int side;
  int x0;
  bool transposed;  // the same scene with x and y exchanged
  float expected;   // coordinate of the rebuilt corner along the tested axis
  bool accepted;
};

void PrintTo(const RebuiltCornerCase& c, std::ostream* os) { *os << c.name; }

class RebuiltCornerBounds : public testing::TestWithParam<RebuiltCornerCase> {};

// A hidden-corner square whose closing edge leans by one pixel, so that the rebuilt corner
// falls between pixels: the first edge runs along y = 20 from e = (x0 + 40, 20) to
// (x0 + side, 20), the closing edge from (x0 + 1, 20 + side) up through z = (x0, 20 + h).
TEST_P(RebuiltCornerBounds, RoundsHalfUpTruncatingTowardZero) {
  const RebuiltCornerCase& c = GetParam();
  std::vector<CvPoint> vertices{{c.x0 + 40, 20}, {c.x0 + c.side, 20},
                                {c.x0 + c.side, 20 + c.side}, {c.x0 + 1, 20 + c.side},
                                {c.x0, 20 + c.h}};
  CvPoint image{300, 400};
  if (c.transposed) {
    for (CvPoint& v : vertices) std::swap(v.x, v.y);
    std::swap(image.x, image.y);
  }
  ContourFixture fixture;
  const PolygonContour scene = TracePolygon(fixture, vertices);
  CvSeq* segments = fixture.MakeIntSeq(scene.Breakpoints({0, 1, 2, 3, 4}));
  CvSeq* quads = fixture.NewQuadSeq();
  FindQuads(scene.contour, segments, quads, image);

  const std::vector<Quad> found = ContourFixture::QuadsOf(quads);
  const auto rebuilt = std::find_if(found.begin(), found.end(), [&](const Quad& q) {
    return q.GetCorner(0)->contourIndex == -1 && q.GetCorner(1)->contourIndex == scene.index[1];
  });
  ASSERT_EQ(rebuilt != found.end(), c.accepted);
  if (!c.accepted) return;
  const CvPoint2D32f corner = rebuilt->GetCorner(0)->point;
  EXPECT_FLOAT_EQ(c.transposed ? corner.y : corner.x, c.expected);
  EXPECT_FLOAT_EQ(c.transposed ? corner.x : corner.y, 20.0f);
}

// The image is 300 wide and 400 high (transposed: 400 wide, 300 high).
INSTANTIATE_TEST_SUITE_P(
    Corners, RebuiltCornerBounds,
    testing::ValuesIn(std::vector<RebuiltCornerCase>{
        {"XMinus1Point2RoundsToZero", 30, 180, -1, false, -1.2f, true},
        {"XMinus1Point5RoundsBelowZero", 30, 90, -1, false, -1.5f, false},
        {"XJustBelowWidthMinusHalf", 30, 80, 300, false, 299.4f, true},
        {"XAtWidthMinusHalfRoundsToWidth", 30, 90, 300, false, 299.5f, false},
        {"YMinus1Point2RoundsToZero", 30, 180, -1, true, -1.2f, true},
        {"YMinus1Point5RoundsBelowZero", 30, 90, -1, true, -1.5f, false},
        {"YJustBelowHeightMinusHalf", 30, 80, 300, true, 299.4f, true},
        {"YAtHeightMinusHalfRoundsToHeight", 30, 90, 300, true, 299.5f, false},
    }),
    [](const testing::TestParamInfo<RebuiltCornerCase>& info) { return info.param.name; });

// The hidden-corner square (10,110)-(110,210) cut from (10,140) to (60,110) gives two valid
// candidates that share corners: the true square, rebuilt at (10,110), and a skewed quad
// rebuilt at (110,80) where the right edge's line meets the cut. A frame only 100 high leaves
// the skewed one alone.
class CompetingCandidates : public FindQuadsTest {
 protected:
  using V = HiddenCornerSquare;
  const PolygonContour scene_ = TracePolygon(fixture_, V::Vertices(50, 30, {0, 100}));
  const std::vector<int> squareFirst_{V::kE, V::kQ1, V::kQ2, V::kQ3, V::kZ};
  const std::vector<int> skewedFirst_{V::kQ1, V::kQ2, V::kQ3, V::kZ, V::kE};
};

TEST_F(CompetingCandidates, TheSkewedQuadCollidesAndRanksLower) {
  const std::vector<Quad> skewed = Find(scene_, squareFirst_, {400, 100});
  ASSERT_EQ(skewed.size(), 1u);
  EXPECT_EQ(skewed[0].GetCorner(0)->point.y, 80.0f);
  cvClearSeq(quads_);
  const std::vector<Quad> square = Find(scene_, squareFirst_);
  ASSERT_EQ(square.size(), 1u);
  EXPECT_EQ(square[0].GetCorner(0)->point.y, 110.0f);

  EXPECT_TRUE(square[0].CheckCollision(skewed[0]));
  EXPECT_TRUE(skewed[0].CheckCollision(square[0]));
  EXPECT_TRUE(square[0].IsBetterThan(skewed[0]));
  EXPECT_FALSE(skewed[0].IsBetterThan(square[0]));
}

TEST_F(CompetingCandidates, ABetterCandidateReplacesTheLastKeptOne) {
  const std::vector<Quad> skewedAlone = Find(scene_, skewedFirst_, {400, 100});
  ASSERT_EQ(skewedAlone.size(), 1u);
  EXPECT_EQ(skewedAlone[0].GetCorner(0)->point.y, 80.0f);

  cvClearSeq(quads_);
  const std::vector<Quad> quads = Find(scene_, skewedFirst_);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].GetCorner(0)->point.y, 110.0f);
}

TEST_F(CompetingCandidates, AWorseCandidateLeavesTheKeptOne) {
  const std::vector<Quad> quads = Find(scene_, squareFirst_);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].GetCorner(0)->point.y, 110.0f);
}

}  // namespace
}  // namespace pemko
