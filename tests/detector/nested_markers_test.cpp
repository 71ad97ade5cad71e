/*
 * Checks the two steps that keep one marker from being listed twice: a geometric test of whether
 * one quad's centre lies within another, and the in-place pruning of a marker list by id and
 * nesting. The first half runs the geometric test alone over a table of outline pairs. The second
 * half builds real markers from the same kind of outlines, prunes the list, and tells the
 * survivors apart by one corner coordinate, since nested copies share their id.
 */
#include "detector/nested_markers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pemko::detail {
namespace {

using Outline = std::vector<CvPoint2D32f>;

// Corners run top right, bottom right, bottom left, top left, so corner 0 carries the right edge
// and corner 3 the left one. Square(100, 100, 200) spans 100 to 300 on both axes.
Outline Square(float left, float top, float side) {
  return {{left + side, top}, {left + side, top + side}, {left, top + side}, {left, top}};
}

struct InsideCase {
  std::string name;
  Outline inner;
  Outline outer;
  bool inside;
};

class CentreInsideOutlineTest : public ::testing::TestWithParam<InsideCase> {};

TEST_P(CentreInsideOutlineTest, CentreStrictlyInside) {
  EXPECT_EQ(CentreInsideOutline(GetParam().inner.data(), GetParam().outer.data()),
            GetParam().inside);
}

// Keeps corner 0 and swaps corners 1 and 3: the same quad walked in the opposite direction, so a
// test relying on the sign of one winding would fail.
Outline Reversed(Outline outline) { return {outline[0], outline[3], outline[2], outline[1]}; }

// Square(115, 115, 170) has its centre at (200, 200), well inside 100 to 300. The centre of
// Square(200, 150, 200) is (300, 250), exactly on the right edge, and that of Square(200, 200,
// 200) is the corner (300, 300); both count as not inside.
const InsideCase kInsideCases[] = {
    {"FrameBoundaryInside", Square(115, 115, 170), Square(100, 100, 200), true},
    {"OuterTurningTheOtherWay", Square(115, 115, 170), Reversed(Square(100, 100, 200)), true},
    {"Tilted",
     {{150, 112}, {290, 160}, {240, 290}, {108, 240}},
     {{140, 100}, {300, 150}, {250, 300}, {100, 250}},
     true},
    // The size decides which of two is the outer one, not this test.
    {"OuterAroundInner", Square(100, 100, 200), Square(115, 115, 170), true},
    {"SameOutline", Square(100, 100, 200), Square(100, 100, 200), true},
    {"OneCornerOnTheEdge", {{300, 120}, {280, 280}, {120, 280}, {120, 120}},
     Square(100, 100, 200), true},
    {"OneCornerOutside", {{310, 120}, {280, 280}, {120, 280}, {120, 120}},
     Square(100, 100, 200), true},
    {"PokingOutOnTwoSides", {{320, 90}, {290, 290}, {110, 290}, {110, 110}},
     Square(100, 100, 200), true},
    {"CentreOnTheOutline", Square(200, 150, 200), Square(100, 100, 200), false},
    {"Overlapping", Square(200, 200, 200), Square(100, 100, 200), false},
    {"Apart", Square(400, 100, 100), Square(100, 100, 200), false},
};

INSTANTIATE_TEST_SUITE_P(Cases, CentreInsideOutlineTest, ::testing::ValuesIn(kInsideCases),
                         [](const auto& info) { return info.param.name; });

// Markers built with a simple camera; only their ids and corners matter here.
class DropNestedMarkersTest : public ::testing::Test {
 protected:
  // cvMat only wraps the arrays without copying them, so they are members that live as long as the
  // headers.
  DropNestedMarkersTest() {
    camera = cvMat(3, 3, CV_32FC1, cameraData);
    distortion = cvMat(1, 4, CV_32FC1, distortionData);
  }

  Marker Make(int id, const Outline& corners) {
    return Marker(id, corners.data(), &camera, &distortion);
  }

  static std::vector<int> Ids(const std::vector<Marker>& markers) {
    std::vector<int> ids;
    for (const Marker& m : markers) ids.push_back(m.id);
    return ids;
  }

  float cameraData[9] = {1100, 0, 640, 0, 1100, 360, 0, 0, 1};
  float distortionData[4] = {0, 0, 0, 0};
  CvMat camera;
  CvMat distortion;
};

TEST_F(DropNestedMarkersTest, InnerCopyOfTheSameIdIsDroppedWhicheverComesFirst) {
  for (const bool innerFirst : {true, false}) {
    SCOPED_TRACE(innerFirst ? "inner first" : "outer first");
    std::vector<Marker> markers;
    if (innerFirst) markers.push_back(Make(3, Square(115, 115, 170)));
    markers.push_back(Make(3, Square(100, 100, 200)));
    if (!innerFirst) markers.push_back(Make(3, Square(115, 115, 170)));
    DropNestedMarkers(markers);
    ASSERT_EQ(markers.size(), 1u);
    // The right edge is 300 for the outer square and 285 for the inner one, so this shows which
    // copy survived.
    EXPECT_EQ(markers[0].corners[0].x, 300);
    EXPECT_EQ(markers[0].corners[2].y, 300);
  }
}

TEST_F(DropNestedMarkersTest, OnlyTheOutermostOfThreeCopiesStays) {
  std::vector<Marker> markers;
  markers.push_back(Make(5, Square(115, 115, 170)));
  markers.push_back(Make(5, Square(130, 130, 140)));
  markers.push_back(Make(5, Square(100, 100, 200)));
  DropNestedMarkers(markers);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].corners[3].x, 100);
}

TEST_F(DropNestedMarkersTest, OtherMarkersStayInTheirOrder) {
  std::vector<Marker> markers;
  markers.push_back(Make(1, Square(600, 100, 150)));
  markers.push_back(Make(2, Square(115, 115, 170)));  // inside a marker of another id
  markers.push_back(Make(4, Square(100, 100, 200)));
  markers.push_back(Make(4, Square(115, 115, 170)));  // the same id: dropped
  markers.push_back(Make(4, Square(900, 400, 150)));  // the same id, apart
  // The centre test is true for equal outlines, so it alone cannot be what keeps both duplicates.
  markers.push_back(Make(1, Square(600, 100, 150)));  // a duplicate, not nested
  DropNestedMarkers(markers);
  EXPECT_EQ(Ids(markers), (std::vector<int>{1, 2, 4, 4, 1}));
  // Dropping index 3 moves the marker at 900 from index 4 to 3.
  EXPECT_EQ(markers[3].corners[3].x, 900);
}

// Where an occluder bent the outer outline, the inner copy's quad pokes out of it.
TEST_F(DropNestedMarkersTest, InnerCopyPokingOutOfTheOuterIsDropped) {
  std::vector<Marker> markers;
  // Corner 0 lies 20 pixels beyond the outer right edge, yet the corners average about (209, 199),
  // and the area is 32130 against 40000.
  markers.push_back(Make(3, {{{320, 112}, {285, 285}, {115, 285}, {115, 115}}}));
  markers.push_back(Make(3, Square(100, 100, 200)));
  DropNestedMarkers(markers);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].corners[0].x, 300);
}

// Markers of one id that overlap without either centre inside the other are two markers.
TEST_F(DropNestedMarkersTest, OverlappingMarkersOfOneIdStay) {
  std::vector<Marker> markers;
  markers.push_back(Make(3, Square(100, 100, 200)));
  // Spans 260 to 410 across, sharing a strip 40 pixels wide with the first; the centres are (200,
  // 200) and (335, 195).
  markers.push_back(Make(3, Square(260, 120, 150)));
  DropNestedMarkers(markers);
  EXPECT_EQ(markers.size(), 2u);
}

TEST_F(DropNestedMarkersTest, EmptyListStaysEmpty) {
  std::vector<Marker> markers;
  DropNestedMarkers(markers);
  EXPECT_TRUE(markers.empty());
}

}  // namespace
}  // namespace pemko::detail
