/*
 * Draws quads through DrawQuad and checks the canvas pixel by pixel. A polygon outline becomes a
 * contour, four Corners carry contour indices, edge categories and break indices, and the Quad
 * built from them gets a quality category that decides which lines appear. The red corner labels
 * are expected in each case, even for an invalid quad.
 */
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "pemko.h"
#include "support/contour_fixture.h"

namespace pemko {
namespace {

const cv::Vec3b kBlack(0, 0, 0);
const cv::Vec3b kGreen(0, 255, 0);
const cv::Vec3b kYellow(0, 255, 255);
const cv::Vec3b kOrange(0, 165, 255);
const cv::Vec3b kPurple(100, 50, 150);
const cv::Vec3b kRed(0, 0, 255);

// The pixels of a colour image for which `holds` is true, counted on one thread.
template <typename Predicate>
int CountPixels(const cv::Mat& image, Predicate holds) {
  return static_cast<int>(
      std::count_if(image.begin<cv::Vec3b>(), image.end<cv::Vec3b>(), holds));
}

// Corners of a 120 x 120 square, clockwise from the top-left; its outline has 480 points, the
// left side (corner 3 back up to corner 0) from index 360 on.
const std::vector<CvPoint> kSquare = {{40, 40}, {160, 40}, {160, 160}, {40, 160}};

// One row of the table. Entry k of edges describes the side from corner k to the next one, so
// entry 3 is the left side back to corner 0; a break index of -1 means the corner has none.
struct OverlayCase {
  std::string name;
  std::vector<EdgeCategory> edges;  // per corner
  std::vector<int> breakIndices;    // per corner
  QuadCategory category;
  // Colour at the middle of the edges 0-1, 1-2, 2-3, 3-0, then on the diagonals 0-2 and 1-3.
  std::vector<cv::Vec3b> probes;
};

void PrintTo(const OverlayCase& tc, std::ostream* os) { *os << tc.name; }

class DrawQuadTest : public ::testing::TestWithParam<OverlayCase> {
 protected:
  Quad MakeQuad(const std::vector<CvPoint>& vertices, const OverlayCase& tc) {
    std::vector<int> indices;
    const CvSeq* contour = fixture.MakeContour(test::PolygonOutline(vertices, &indices));
    Corner corners[4];
    for (int k = 0; k < 4; ++k) {
      // The corner rebuilt from two partial edges is not a contour point.
      const bool rebuilt = tc.category == QUAD_TWO_PARTIAL_EDGES && k == 0;
      corners[k] = Corner(&vertices[k], rebuilt ? -1 : indices[k], tc.edges[k], tc.breakIndices[k]);
    }
    return Quad(contour, corners);
  }

  test::ContourFixture fixture;
};

TEST_P(DrawQuadTest, LabelsInRedAndLinesByCategory) {
  const OverlayCase& tc = GetParam();
  Quad quad = MakeQuad(kSquare, tc);
  // The colours below mean something only for the expected category, so a wrong classification
  // stops the test here.
  ASSERT_EQ(quad.GetQuality()->category, tc.category);

  cv::Mat canvas(200, 200, CV_8UC3, cv::Scalar::all(0));
  // The header shares the canvas pixels, so DrawQuad's output is read back from canvas.
  IplImage image = cvIplImage(canvas);
  quad.DrawQuad(&image);

  // The last two probes lie a quarter of the way along the diagonals, because the centre (100,
  // 100) belongs to both and could not tell them apart.
  const cv::Point probes[6] = {{100, 40}, {160, 100}, {100, 160}, {40, 100}, {70, 70}, {130, 70}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(canvas.at<cv::Vec3b>(probes[i]), tc.probes[i]) << "probe " << i;
  }
  // Each label stands above and to the right of its corner, where no line passes.
  for (int k = 0; k < 4; ++k) {
    // Some lines are red too, so the box must miss them: for corner 3 at (40, 160) it covers x 41
    // to 64 and y 135 to 158, clear of the line at y = 160.
    const cv::Mat box = canvas(cv::Rect(kSquare[k].x + 1, kSquare[k].y - 25, 24, 24));
    EXPECT_GT(CountPixels(box, [](const cv::Vec3b& p) { return p == kRed; }), 0) << "label " << k;
  }
  // Nothing but the labels and the lines of this category is drawn.
  std::vector<cv::Vec3b> allowed = tc.probes;
  allowed.push_back(kRed);
  allowed.push_back(kBlack);
  for (int y = 0; y < canvas.rows; ++y) {
    for (int x = 0; x < canvas.cols; ++x) {
      const cv::Vec3b p = canvas.at<cv::Vec3b>(y, x);
      // ASSERT ends the test at the first stray pixel instead of reporting thousands.
      ASSERT_TRUE(std::find(allowed.begin(), allowed.end(), p) != allowed.end())
          << "pixel (" << x << ", " << y << ")";
    }
  }
}

// Break indices count along the 480-point outline. In the one-partial case 380 and 460 lie 20
// points in from either end of the left side, 360 to 480. In the two-partial case both sides
// meeting at corner 0 are partial, with breaks 30 points along the top and 40 points along the
// left side. With three partial edges the quad stays unclassified and only labels remain.
const OverlayCase kOverlayCases[] = {
    {"Complete",
     {EDGE_COMPLETE, EDGE_COMPLETE, EDGE_COMPLETE, EDGE_COMPLETE},
     {-1, -1, -1, -1},
     QUAD_COMPLETE,
     {kGreen, kGreen, kGreen, kGreen, kGreen, kGreen}},
    {"OnePartialEdge",
     {EDGE_COMPLETE, EDGE_COMPLETE, EDGE_COMPLETE, EDGE_PARTIAL},
     {460, -1, -1, 380},
     QUAD_ONE_PARTIAL_EDGE,
     {kYellow, kYellow, kYellow, kOrange, kBlack, kBlack}},
    {"TwoPartialEdges",
     {EDGE_PARTIAL, EDGE_COMPLETE, EDGE_COMPLETE, EDGE_PARTIAL},
     {30, -1, -1, 400},
     QUAD_TWO_PARTIAL_EDGES,
     {kPurple, kRed, kRed, kPurple, kBlack, kBlack}},
    {"ThreePartialEdges",
     {EDGE_PARTIAL, EDGE_PARTIAL, EDGE_COMPLETE, EDGE_PARTIAL},
     {30, 150, -1, 400},
     QUAD_UNCLASSIFIED,
     {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}},
};

INSTANTIATE_TEST_SUITE_P(Categories, DrawQuadTest, ::testing::ValuesIn(kOverlayCases),
                         [](const auto& info) { return info.param.name; });

TEST(DrawQuadOutlineTest, InvalidQuadDrawsOnlyItsLabels) {
  test::ContourFixture fixture;
  // With sides of 10 pixels the quad comes out invalid although all four edges are complete.
  const std::vector<CvPoint> tiny = {{40, 40}, {50, 40}, {50, 50}, {40, 50}};
  std::vector<int> indices;
  const CvSeq* contour = fixture.MakeContour(test::PolygonOutline(tiny, &indices));
  Corner corners[4];
  for (int k = 0; k < 4; ++k) corners[k] = Corner(&tiny[k], indices[k], EDGE_COMPLETE, -1);
  Quad quad(contour, corners);
  ASSERT_FALSE(quad.GetQuality()->isValid);

  cv::Mat canvas(100, 100, CV_8UC3, cv::Scalar::all(0));
  IplImage image = cvIplImage(canvas);
  quad.DrawQuad(&image);
  EXPECT_GT(CountPixels(canvas, [](const cv::Vec3b& p) { return p == kRed; }), 0);
  EXPECT_EQ(CountPixels(canvas, [](const cv::Vec3b& p) { return p != kRed && p != kBlack; }), 0);
}

TEST(DrawQuadOutlineTest, HalvesRoundToTheEvenNeighbour) {
  test::ContourFixture fixture;
  const std::vector<CvPoint> square = {{10, 22}, {110, 22}, {110, 122}, {10, 122}};
  std::vector<int> indices;
  const CvSeq* contour = fixture.MakeContour(test::PolygonOutline(square, &indices));
  // Each value ends in .5 and its even neighbour is the contour vertex: 10.5 goes to 10, 21.5 to
  // 22, 110.5 to 110 and 121.5 to 122. Rounding all halves up, or all down, would get only one
  // axis right.
  const CvPoint2D32f points[4] = {{10.5f, 21.5f}, {110.5f, 21.5f}, {110.5f, 121.5f}, {10.5f, 121.5f}};
  Corner corners[4];
  for (int k = 0; k < 4; ++k) corners[k] = Corner(points[k], indices[k], EDGE_COMPLETE, -1);
  Quad quad(contour, corners);
  ASSERT_EQ(quad.GetQuality()->category, QUAD_COMPLETE);

  cv::Mat canvas(150, 150, CV_8UC3, cv::Scalar::all(0));
  IplImage image = cvIplImage(canvas);
  quad.DrawQuad(&image);
  // Corner 0 lands on (10, 22): rounding half up would give (11, 22), truncation (10, 21).
  EXPECT_EQ(canvas.at<cv::Vec3b>(22, 10), kGreen);
  EXPECT_NE(canvas.at<cv::Vec3b>(21, 10), kGreen);
  EXPECT_NE(canvas.at<cv::Vec3b>(22, 9), kGreen);
  // The row comes before the column here. Corner 2 lands on (110, 122); rounding half up would put
  // it on (111, 122), which the next check excludes.
  EXPECT_EQ(canvas.at<cv::Vec3b>(122, 110), kGreen);
  EXPECT_NE(canvas.at<cv::Vec3b>(122, 111), kGreen);
}

}  // namespace
}  // namespace pemko
