/*
 * Checks corner access, area and corner reordering on quads built without a contour. MakeQuad
 * stamps each corner with values derived from its starting position, so after a swap ExpectCorner
 * can tell where the whole corner came from. Two of the reordering tests call OrderCorners
 * repeatedly on one quad, so their later expectations depend on the earlier calls.
 */
#include <gtest/gtest.h>

#include <array>

#include "pemko.h"

namespace pemko {
namespace {

// Every field tells which corner it came from; edge categories other than EDGE_PARTIAL count
// as complete, so the quad scores without a contour.
EdgeCategory Tag(int k) { return static_cast<EdgeCategory>(10 + k); }

Quad MakeQuad(const std::array<CvPoint2D32f, 4>& points) {
  Corner corners[4];
  for (int k = 0; k < 4; ++k) corners[k] = Corner(points[k], 100 + k, Tag(k), 200 + k);
  return Quad(nullptr, corners);
}

// original is the position given to MakeQuad: after a swap corner 1 may hold original 3, with
// contour index 103 and break index 203.
void ExpectCorner(const Quad& quad, int i, float x, float y, int original) {
  SCOPED_TRACE(testing::Message() << "corner " << i);
  const Corner* corner = quad.GetCorner(i);
  EXPECT_EQ(corner->point.x, x);
  EXPECT_EQ(corner->point.y, y);
  // The whole corner moves, not only its point.
  EXPECT_EQ(corner->contourIndex, 100 + original);
  EXPECT_EQ(corner->breakIndex, 200 + original);
  EXPECT_EQ(corner->edgeCategory, Tag(original));
}

TEST(Quad, CornersAndQualityAreReadInPlace) {
  const Quad quad = MakeQuad({{{0, 0}, {40, 0}, {40, 40}, {0, 40}}});
  EXPECT_EQ(quad.GetCorner(2), quad.GetCorner(0) + 2);
  ExpectCorner(quad, 2, 40, 40, 2);
}

TEST(Quad, AreaIsThatOfTheDiagonals) {
  // The diagonals are (5, 3) and (-3, 2); half their cross product is (10 + 9) / 2 = 9.5.
  const Quad quad = MakeQuad({{{0, 0}, {4, 0}, {5, 3}, {1, 2}}});
  EXPECT_DOUBLE_EQ(quad.GetArea(), 9.5);
}

TEST(OrderCorners, SwapsCorners1And3ToTurnTheOtherWay) {
  Quad quad = MakeQuad({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}});  // anticlockwise on the image
  quad.OrderCorners(true);
  ExpectCorner(quad, 0, 0, 0, 0);
  ExpectCorner(quad, 1, 10, 0, 3);
  ExpectCorner(quad, 2, 10, 10, 2);
  ExpectCorner(quad, 3, 0, 10, 1);

  quad.OrderCorners(true);  // already clockwise
  ExpectCorner(quad, 1, 10, 0, 3);

  quad.OrderCorners(false);
  ExpectCorner(quad, 1, 0, 10, 1);
  ExpectCorner(quad, 3, 10, 0, 3);
}

TEST(OrderCorners, StraightStartCountsAsNotClockwise) {
  // The first three corners lie on one line, so they show no turn: false keeps the order and true
  // swaps.
  Quad quad = MakeQuad({{{0, 0}, {10, 0}, {20, 0}, {10, 10}}});
  quad.OrderCorners(false);
  ExpectCorner(quad, 1, 10, 0, 1);
  quad.OrderCorners(true);
  ExpectCorner(quad, 1, 10, 10, 3);
}

TEST(OrderCorners, KeepsTheQuality) {
  Quad quad = MakeQuad({{{0, 0}, {0, 50}, {50, 50}, {50, 0}}});
  // Copied by value, since a pointer into the quad would compare the quality with itself after the
  // reordering.
  const QuadQuality before = *quad.GetQuality();
  ASSERT_TRUE(before.isValid);
  quad.OrderCorners(true);
  EXPECT_EQ(quad.GetQuality()->isValid, before.isValid);
  EXPECT_EQ(quad.GetQuality()->supportedPerimeter, before.supportedPerimeter);
  EXPECT_EQ(quad.GetQuality()->category, before.category);
}

}  // namespace
}  // namespace pemko
