/*
 * Tests ContourPoints, an indexed view of a CvSeq contour. A contour in one block is read where it
 * lies; one in several blocks is copied into the caller's scratch vector, which the view then
 * points into, so scratch has to outlive the view.
 */
#include <gtest/gtest.h>

#include <vector>

#include "geometry/contour_points.h"
#include "support/contour_fixture.h"

namespace pemko::test {
namespace {

std::vector<CvPoint> Points(int count) {
  std::vector<CvPoint> points;
  // No two points are equal and x never equals y, so a misplaced point or swapped coordinates
  // show.
  for (int i = 0; i < count; ++i) points.push_back(cvPoint(i, 3 * i + 1));
  return points;
}

void ExpectSamePoints(const detail::ContourPoints& view, const std::vector<CvPoint>& points) {
  ASSERT_EQ(view.size(), static_cast<int>(points.size()));
  for (int i = 0; i < view.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(view[i].x, points[i].x);
    EXPECT_EQ(view[i].y, points[i].y);
  }
}

TEST(ContourPoints, ReadsOneBlockInPlace) {
  ContourFixture fixture;
  const std::vector<CvPoint> points = Points(50);
  const CvSeq* contour = fixture.MakeContour(points);
  // Blocks form a ring, so a first block that is its own successor is the only one.
  ASSERT_EQ(contour->first->next, contour->first);
  std::vector<CvPoint> scratch;
  const detail::ContourPoints view(contour, scratch);
  EXPECT_EQ(view.data(), reinterpret_cast<const CvPoint*>(contour->first->data));
  EXPECT_TRUE(scratch.empty());
  ExpectSamePoints(view, points);
}

TEST(ContourPoints, CopiesSeveralBlocksInOrder) {
  ContourFixture fixture;
  const std::vector<CvPoint> points = Points(50);
  const CvSeq* contour = fixture.MakeFragmentedContour(points, 7);
  ASSERT_NE(contour->first->next, contour->first);
  // Starts with three stale elements, which the copy must replace.
  std::vector<CvPoint> scratch(3);
  const detail::ContourPoints view(contour, scratch);
  EXPECT_EQ(view.data(), scratch.data());
  ExpectSamePoints(view, points);
}

TEST(ContourPoints, EmptyContour) {
  ContourFixture fixture;
  std::vector<CvPoint> scratch;
  const detail::ContourPoints view(fixture.MakeContour({}), scratch);
  EXPECT_EQ(view.size(), 0);
}

}  // namespace
}  // namespace pemko::test
