/*
 * Checks the score a Quad gives itself when it is built: whether it is valid, how much of its
 * perimeter the contour supports, the sum of its squared corner cosines and its category. Quads
 * with four complete edges are made from bare points, while those with partial edges take their
 * corner and break indices from polygons traced into a contour. The size limits are static members
 * of Quad, shared by the whole process and read during construction, so a test must set them
 * before it builds a quad and put them back afterwards. Tests that change them use a fixture that
 * does so; the others count on the initial values.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <type_traits>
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
using Points = std::array<CvPoint2D32f, 4>;

// These types can be copied byte for byte and have no destructor of their own. A Quad therefore
// only points to its contour and cannot release it; adding a member such as std::vector to any of
// the three would stop the build here.
static_assert(std::is_trivially_copyable_v<Corner>);
static_assert(std::is_trivially_copyable_v<QuadQuality>);
static_assert(std::is_trivially_copyable_v<Quad>);

// Four complete edges without break points. The contour indices 10, 20, 30 and 40 are mere
// placeholders, since a complete quad is scored from its points alone, and the contour may stay
// null.
Quad CompleteQuad(const Points& points, const CvSeq* contour = nullptr) {
  Corner corners[4];
  for (int k = 0; k < 4; ++k) corners[k] = Corner(points[k], 10 * (k + 1), EDGE_COMPLETE, -1);
  return Quad(contour, corners);
}

// The angle at the first corner is `degrees` and its neighbours have 180 minus that, so 24 degrees
// also gives 156. With side 100 the area at 24 degrees is about 4067, far above the limit, which
// leaves the angle to decide.
Points Rhombus(double side, double degrees) {
  const double radians = degrees * std::acos(-1.0) / 180.0;
  const float dx = static_cast<float>(side * std::cos(radians));
  const float dy = static_cast<float>(side * std::sin(radians));
  const float s = static_cast<float>(side);
  return {{{0, 0}, {s, 0}, {s + dx, dy}, {dx, dy}}};
}

// A rejected quad must show no partial result: its numbers are zero and its category is
// unclassified, exactly as in a default-constructed quality.
void ExpectInvalid(const QuadQuality& quality) {
  EXPECT_FALSE(quality.isValid);
  EXPECT_EQ(quality.supportedPerimeter, 0.0);
  EXPECT_EQ(quality.squaredCosineSum, 0.0);
  EXPECT_EQ(quality.category, QUAD_UNCLASSIFIED);
}

// Restores the class-wide thresholds that a test changes.
class QuadThresholds : public testing::Test {
 protected:
  // Runs after a failed assertion too, so a changed limit cannot leak into later tests.
  ~QuadThresholds() override {
    Quad::minQuadArea = savedArea_;
    Quad::minQuadEdgeLength = savedEdgeLength_;
  }

 private:
  // Saved while the fixture is constructed, before the test body can change the limits. GoogleTest
  // makes a new fixture object for each test.
  double savedArea_ = Quad::minQuadArea;
  double savedEdgeLength_ = Quad::minQuadEdgeLength;
};

TEST(CornerAndQuality, Construction) {
  // A default corner has a complete edge and no break, marked by -1, but its contour index is 0
  // and not -1.
  const Corner corner;
  EXPECT_EQ(corner.point.x, 0.0f);
  EXPECT_EQ(corner.point.y, 0.0f);
  EXPECT_EQ(corner.contourIndex, 0);
  EXPECT_EQ(corner.edgeCategory, EDGE_COMPLETE);
  EXPECT_EQ(corner.breakIndex, -1);

  // Integer contour points are converted to float, negative coordinates included.
  const CvPoint point{7, -3};
  const Corner fromInt(&point, 12, EDGE_PARTIAL, 40);
  EXPECT_EQ(fromInt.point.x, 7.0f);
  EXPECT_EQ(fromInt.point.y, -3.0f);
  EXPECT_EQ(fromInt.contourIndex, 12);
  EXPECT_EQ(fromInt.edgeCategory, EDGE_PARTIAL);
  EXPECT_EQ(fromInt.breakIndex, 40);

  ExpectInvalid(QuadQuality());
  const QuadQuality quality(true, 12.5, 0.25, QUAD_ONE_PARTIAL_EDGE);
  EXPECT_TRUE(quality.isValid);
  EXPECT_EQ(quality.supportedPerimeter, 12.5);
  EXPECT_EQ(quality.squaredCosineSum, 0.25);
  EXPECT_EQ(quality.category, QUAD_ONE_PARTIAL_EDGE);
}

// Holds in any test order only as long as each test that changes the limits restores them.
TEST(QuadQuality, InitialThresholds) {
  EXPECT_EQ(Quad::minQuadArea, 1000.0);
  EXPECT_EQ(Quad::minQuadEdgeLength, 35.0);
}

TEST(QuadQuality, AxisAlignedSquare) {
  const Quad quad = CompleteQuad({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}});
  EXPECT_EQ(quad.GetArea(), 10000.0);
  const QuadQuality* quality = quad.GetQuality();
  EXPECT_TRUE(quality->isValid);
  EXPECT_DOUBLE_EQ(quality->supportedPerimeter, 400.0);
  // Four right angles have cosine 0, so the sum vanishes up to rounding.
  EXPECT_NEAR(quality->squaredCosineSum, 0.0, 1e-12);
  EXPECT_EQ(quality->category, QUAD_COMPLETE);
}

struct ShapeCase {
  std::string name;
  // Listed in order around the outline; the order matters, as the crossed case shows.
  Points points;
  bool valid;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case by name; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class QuadShapes : public testing::TestWithParam<ShapeCase> {};

// At the initial thresholds: area 1000, edge 35, angles 25 ... 155 degrees, all inclusive.
TEST_P(QuadShapes, AtInitialThresholds) {
  // The quad is a temporary that ends with this statement, so its quality is copied instead of
  // keeping the returned pointer.
  const QuadQuality quality = *CompleteQuad(GetParam().points).GetQuality();
  if (GetParam().valid) {
    EXPECT_TRUE(quality.isValid);
    EXPECT_EQ(quality.category, QUAD_COMPLETE);
  } else {
    ExpectInvalid(quality);
  }
}

// Most rejected shapes fail on one limit. The 30 x 40 rectangles have area 1200 but a side of 30,
// once in each pair of edges. The parallelograms have base 40 and heights 25 and 24, giving areas
// 1000 and 960, while their slanted sides stay just above 35. In the crossed order the signed area
// cancels to 0.
INSTANTIATE_TEST_SUITE_P(
    Shapes, QuadShapes,
    testing::ValuesIn(std::vector<ShapeCase>{
        {"Square35", {{{0, 0}, {35, 0}, {35, 35}, {0, 35}}}, true},
        {"Rectangle30x40", {{{0, 0}, {30, 0}, {30, 40}, {0, 40}}}, false},
        {"Rectangle40x30", {{{0, 0}, {40, 0}, {40, 30}, {0, 30}}}, false},
        {"ParallelogramOfArea1000", {{{0, 0}, {40, 0}, {65, 25}, {25, 25}}}, true},
        {"ParallelogramOfArea960", {{{0, 0}, {40, 0}, {66, 24}, {26, 24}}}, false},
        {"Rhombus20Degrees", Rhombus(100, 20), false},
        {"Rhombus24Degrees", Rhombus(100, 24), false},
        {"Rhombus26Degrees", Rhombus(100, 26), true},
        {"CrossedOrder", {{{0, 0}, {100, 100}, {100, 0}, {0, 100}}}, false},
        {"Point", {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}}, false},
    }),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

// The edge (34.9857101, 1) is 34.9999988 long in double but exactly 35 in single precision,
// which is what the edge test compares.
TEST(QuadQuality, EdgeLengthsAreRoundedToSinglePrecision) {
  const float x = 34.9857101f;
  // Confirms the premise: measured in double this edge would be too short. The other edges are
  // about 62, 55 and 60 long, so it alone is near the limit.
  ASSERT_LT(std::sqrt(static_cast<double>(x) * x + 1.0), 35.0);
  const Quad quad = CompleteQuad({{{0, 0}, {x, 1}, {x + 20, 60}, {0, 60}}});
  EXPECT_TRUE(quad.GetQuality()->isValid);
}

TEST_F(QuadThresholds, AreReadWhenTheQuadIsBuilt) {
  const Points square{{{0, 0}, {50, 0}, {50, 50}, {0, 50}}};
  // The square covers 50 x 50 = 2500, so a limit of 2501 refuses it and 2500 just admits it.
  Quad::minQuadArea = 2501.0;
  const Quad tooSmall = CompleteQuad(square);
  Quad::minQuadArea = 2500.0;
  const Quad justLargeEnough = CompleteQuad(square);
  // Checked after the limit was lowered: the first quad stays invalid because its verdict was
  // fixed when it was built.
  EXPECT_FALSE(tooSmall.GetQuality()->isValid);
  EXPECT_TRUE(justLargeEnough.GetQuality()->isValid);

  // A new quad of the same square now fails, its sides of 50 being shorter than 50.5, while the
  // one built earlier remains valid.
  Quad::minQuadEdgeLength = 50.5;
  EXPECT_FALSE(CompleteQuad(square).GetQuality()->isValid);
  // A copy carries its quality; nothing is recomputed.
  const Quad copy = justLargeEnough;
  EXPECT_TRUE(copy.GetQuality()->isValid);
}

TEST_F(QuadThresholds, ZeroLengthEdgesFailOnTheirAngles) {
  // The limits are inclusive, so at 0 even an area and edges of 0 pass them, and only the angle
  // test is left to refuse the collapsed quad. The 3 x 3 square shows that small quads are
  // otherwise accepted.
  Quad::minQuadArea = 0.0;
  Quad::minQuadEdgeLength = 0.0;
  EXPECT_TRUE(CompleteQuad({{{0, 0}, {3, 0}, {3, 3}, {0, 3}}}).GetQuality()->isValid);
  ExpectInvalid(*CompleteQuad({{{5, 5}, {5, 5}, {5, 5}, {5, 5}}}).GetQuality());
}

// Corners c0 ... c3 of the occluded-edge square, their edges flagged as given; corner 0
// breaks at e2, corner 3 at e1, as the assembly writes them.
Quad OccludedQuad(const PolygonContour& scene, const std::array<EdgeCategory, 4>& edges) {
  using V = OccludedEdgeSquare;
  // Translates quad corners 0 to 3 into vertex numbers of the traced polygon, which also holds
  // notch points; scene.index then gives each vertex's place on the contour.
  const int vertex[4] = {V::kC0, V::kC1, V::kC2, V::kC3};
  Corner corners[4];
  for (int k = 0; k < 4; ++k) {
    corners[k] = Corner(scene.Point(vertex[k]), scene.index[vertex[k]], edges[k], -1);
  }
  // Set whatever the edge flags are, so one builder serves every combination; with four complete
  // edges the break indices have no effect on the score.
  corners[0].breakIndex = scene.index[V::kE2];
  corners[3].breakIndex = scene.index[V::kE1];
  return Quad(scene.contour, corners);
}

struct CategoryCase {
  std::string name;
  // Entry k describes the edge from corner k to the next one; entry 3 is the closing edge back to
  // corner 0.
  std::array<EdgeCategory, 4> edges;
  QuadCategory category;
  double supportedPerimeter;
};

void PrintTo(const CategoryCase& c, std::ostream* os) { *os << c.name; }

class QuadCategories : public testing::TestWithParam<CategoryCase> {};

// One partial edge costs the gap between the breaks: 400 - 40 = 360. With the first and closing
// edges partial, only the stretches from e2 to c1 and from c3 to e1 count, plus the two full
// sides: about 104.4 + 30 + 200 = 334.4. With three or four, the quad stays valid but unclassified
// and keeps the full 400.
TEST_P(QuadCategories, CountPartialEdgesAndMeasureTheirSupport) {
  ContourFixture fixture;
  const PolygonContour scene = TracePolygon(fixture, OccludedEdgeSquare::Vertices());
  const QuadQuality quality = *OccludedQuad(scene, GetParam().edges).GetQuality();
  EXPECT_TRUE(quality.isValid);
  EXPECT_EQ(quality.category, GetParam().category);
  EXPECT_NEAR(quality.supportedPerimeter, GetParam().supportedPerimeter, 1e-9);
}

constexpr EdgeCategory C = EDGE_COMPLETE;
constexpr EdgeCategory P = EDGE_PARTIAL;

// Perimeter 400; e2 = (10,40) and e1 = (10,80) lie 40 apart, c1 = (110,10) is sqrt(10900)
// from e2 and c3 = (10,110) 30 from e1.
INSTANTIATE_TEST_SUITE_P(
    Categories, QuadCategories,
    testing::ValuesIn(std::vector<CategoryCase>{
        {"NoPartialEdge", {C, C, C, C}, QUAD_COMPLETE, 400},
        {"UnknownValueCountsAsComplete", {C, static_cast<EdgeCategory>(7), C, C}, QUAD_COMPLETE,
         400},
        {"ClosingEdgePartial", {C, C, C, P}, QUAD_ONE_PARTIAL_EDGE, 360},
        // The gap is always taken between the break indices of corners 0 and 3.
        {"OtherEdgePartial", {C, P, C, C}, QUAD_ONE_PARTIAL_EDGE, 360},
        {"FirstAndClosingEdgesPartial", {P, C, C, P}, QUAD_TWO_PARTIAL_EDGES,
         std::sqrt(10900.0) + 200 + 30},
        {"ThreePartialEdges", {P, P, C, P}, QUAD_UNCLASSIFIED, 400},
        {"FourPartialEdges", {P, P, P, P}, QUAD_UNCLASSIFIED, 400},
    }),
    [](const testing::TestParamInfo<CategoryCase>& info) { return info.param.name; });

TEST(QuadQuality, RebuiltCornerNeedsNoContourIndex) {
  using V = HiddenCornerSquare;
  ContourFixture fixture;
  const PolygonContour scene = TracePolygon(fixture, V::Vertices());
  // Corner 0 is given by its coordinates alone, hence contour index -1. Its edge is measured from
  // its break point to corner 1 and the closing edge from corner 3 to that corner's break, so
  // corners 1 and 3 do need their indices. The total is 70 + 100 + 100 + 70 = 340.
  Corner corners[4] = {
      Corner(CvPoint2D32f{10, 10}, -1, EDGE_PARTIAL, scene.index[V::kE]),
      Corner(scene.Point(V::kQ1), scene.index[V::kQ1], EDGE_COMPLETE, -1),
      Corner(scene.Point(V::kQ2), scene.index[V::kQ2], EDGE_COMPLETE, -1),
      Corner(scene.Point(V::kQ3), scene.index[V::kQ3], EDGE_PARTIAL, scene.index[V::kZ]),
  };
  const QuadQuality quality = *Quad(scene.contour, corners).GetQuality();
  EXPECT_TRUE(quality.isValid);
  EXPECT_EQ(quality.category, QUAD_TWO_PARTIAL_EDGES);
  // The cut runs from (10,40) to (40,10): 70 of each partial edge is backed.
  EXPECT_NEAR(quality.supportedPerimeter, 340.0, 1e-9);
}

struct UnscorableCase {
  std::string name;
  std::array<EdgeCategory, 4> edges;
  // Damages the input before the quad is rebuilt. The contour comes as a pointer to a pointer so
  // that a case can replace it with null.
  std::function<void(Corner* corners, const CvSeq** contour)> spoil;
};

void PrintTo(const UnscorableCase& c, std::ostream* os) { *os << c.name; }

class UnscorablePartialQuads : public testing::TestWithParam<UnscorableCase> {};

TEST_P(UnscorablePartialQuads, AreInvalid) {
  ContourFixture fixture;
  const PolygonContour scene = TracePolygon(fixture, OccludedEdgeSquare::Vertices());
  const Quad sound = OccludedQuad(scene, GetParam().edges);
  // The undamaged quad must be valid first, otherwise the final check would pass without the
  // damage having any effect.
  ASSERT_TRUE(sound.GetQuality()->isValid);

  Corner corners[4];
  // Quality is computed only during construction, so the corners are copied out, altered and
  // passed to a new Quad.
  for (int k = 0; k < 4; ++k) corners[k] = *sound.GetCorner(k);
  const CvSeq* contour = scene.contour;
  GetParam().spoil(corners, &contour);
  ExpectInvalid(*Quad(contour, corners).GetQuality());
}

// With one partial edge the score needs the contour and the break indices of corners 0 and 3. With
// two it also needs the contour indices of corners 1 and 3, where the supported stretches end.
const std::array<EdgeCategory, 4> kOne{C, C, C, P};
const std::array<EdgeCategory, 4> kTwo{P, C, C, P};
// Over a million, far beyond the number of points on an outline of this size.
const int kPastTheEnd = 1 << 20;

// Each row spoils a single input. A missing index (-1) and one past the end must both give an
// invalid quality.
INSTANTIATE_TEST_SUITE_P(
    Spoiled, UnscorablePartialQuads,
    testing::ValuesIn(std::vector<UnscorableCase>{
        {"OnePartialWithoutContour", kOne, [](Corner*, const CvSeq** c) { *c = nullptr; }},
        {"OnePartialCorner0BreakMissing", kOne, [](Corner* k, auto) { k[0].breakIndex = -1; }},
        {"OnePartialCorner3BreakMissing", kOne, [](Corner* k, auto) { k[3].breakIndex = -1; }},
        {"OnePartialBreakPastTheEnd", kOne,
         [](Corner* k, auto) { k[3].breakIndex = kPastTheEnd; }},
        {"TwoPartialWithoutContour", kTwo, [](Corner*, const CvSeq** c) { *c = nullptr; }},
        {"TwoPartialCorner0BreakMissing", kTwo, [](Corner* k, auto) { k[0].breakIndex = -1; }},
        {"TwoPartialCorner3BreakMissing", kTwo, [](Corner* k, auto) { k[3].breakIndex = -1; }},
        {"TwoPartialCorner1NotOnContour", kTwo,
         [](Corner* k, auto) { k[1].contourIndex = -1; }},
        {"TwoPartialCorner3PastTheEnd", kTwo,
         [](Corner* k, auto) { k[3].contourIndex = kPastTheEnd; }},
    }),
    [](const testing::TestParamInfo<UnscorableCase>& info) { return info.param.name; });

// A null contour and indices of -1 would each spoil a partial quad, yet here the four points
// suffice: area 2500 and sides of 50 meet the initial limits.
TEST(QuadQuality, CompleteQuadDoesNotReadItsContour) {
  Corner corners[4] = {Corner(CvPoint2D32f{0, 0}, -1, EDGE_COMPLETE, -1),
                       Corner(CvPoint2D32f{50, 0}, -1, EDGE_COMPLETE, -1),
                       Corner(CvPoint2D32f{50, 50}, -1, EDGE_COMPLETE, -1),
                       Corner(CvPoint2D32f{0, 50}, -1, EDGE_COMPLETE, -1)};
  EXPECT_TRUE(Quad(nullptr, corners).GetQuality()->isValid);
}

}  // namespace
}  // namespace pemko
