// Corners traced on boundary pixels' centres moved out to the outline's own corners.
#include "marker/traced_outline.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace pemko {
namespace {

struct OutlineCase {
  std::string name;
  std::array<CvPoint2D32f, 4> traced;
  std::array<CvPoint2D32f, 4> outline;
};

void PrintTo(const OutlineCase& c, std::ostream* os) { *os << c.name; }

class CornersOnTheOutlineTest : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(CornersOnTheOutlineTest, MovesEachEdgeOutByHalfThePixelsExtentAcrossIt) {
  const OutlineCase& c = GetParam();
  CvPoint2D32f outline[4];
  CornersOnTheOutline(c.traced.data(), outline);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("corner " + std::to_string(k));
    EXPECT_NEAR(outline[k].x, c.outline[k].x, 1e-4);
    EXPECT_NEAR(outline[k].y, c.outline[k].y, 1e-4);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Quads, CornersOnTheOutlineTest,
    ::testing::ValuesIn(std::vector<OutlineCase>{
        // The boundary pixels of the square from 9.5 to 49.5 have their centres from 10 to 49.
        {"AxisAligned",
         {{{10, 10}, {10, 49}, {49, 49}, {49, 10}}},
         {{{9.5f, 9.5f}, {9.5f, 49.5f}, {49.5f, 49.5f}, {49.5f, 9.5f}}}},
        // Edges at 45 degrees move out by a quarter of the pixel's diagonal, the corners by half
        // a pixel along the axes.
        {"Diamond",
         {{{30, 10}, {50, 30}, {30, 50}, {10, 30}}},
         {{{30, 9.5f}, {50.5f, 30}, {30, 50.5f}, {9.5f, 30}}}},
        // The order of the corners does not matter.
        {"AxisAlignedOtherWayRound",
         {{{10, 10}, {49, 10}, {49, 49}, {10, 49}}},
         {{{9.5f, 9.5f}, {49.5f, 9.5f}, {49.5f, 49.5f}, {9.5f, 49.5f}}}},
        // Two corners in one place: nothing to move by.
        {"CoincidentCorners",
         {{{10, 10}, {10, 10}, {49, 49}, {49, 10}}},
         {{{10, 10}, {10, 10}, {49, 49}, {49, 10}}}},
    }),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pemko
