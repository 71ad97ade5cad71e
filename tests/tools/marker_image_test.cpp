// The marker's anatomy, in its picture and in rendered frames: the cells where they belong and
// the code the right way round for the library's corner order.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include <opencv2/imgproc.hpp>

#include "pemko.h"
#include "render/background.h"
#include "render/frame.h"
#include "render/marker_image.h"
#include "render/marker_layout.h"
#include "render/projection.h"
#include "render/random_pose.h"

namespace pemko::render {
namespace {

// What cell (row, col) of the printed marker is, in layout cells from the printed square's
// top-left (the margin included).
bool ExpectedDark(int id, int row, int col, int margin) {
  const int r = row - margin, c = col - margin;
  if (r < 0 || c < 0 || r >= 9 || c >= 9) return false;      // margin
  if (r < 2 || c < 2 || r >= 7 || c >= 7) return true;       // frame ring
  return pemko::MarkerCodes[id][r - 2][c - 2];               // code
}

class MarkerImageTest : public ::testing::TestWithParam<std::tuple<int, int, int>> {};

TEST_P(MarkerImageTest, EveryCellIsUniformAndWhereTheLayoutPutsIt) {
  const auto [id, cell, margin] = GetParam();
  const cv::Mat1b image = MarkerImage(id, cell, margin);
  const int cells = 9 + 2 * margin;
  ASSERT_EQ(image.rows, cells * cell);
  ASSERT_EQ(image.cols, cells * cell);
  for (int row = 0; row < cells; ++row) {
    for (int col = 0; col < cells; ++col) {
      const cv::Mat1b block = image(cv::Rect(col * cell, row * cell, cell, cell));
      double lo, hi;
      cv::minMaxLoc(block, &lo, &hi);
      const double expected = ExpectedDark(id, row, col, margin) ? 0 : 255;
      EXPECT_EQ(lo, expected) << "cell " << row << "," << col;
      EXPECT_EQ(hi, expected) << "cell " << row << "," << col;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    IdsCellsMargins, MarkerImageTest,
    ::testing::Combine(::testing::Range(0, 8), ::testing::Values(1, 6), ::testing::Values(0, 2, 3)),
    [](const ::testing::TestParamInfo<std::tuple<int, int, int>>& info) {
      return "Id" + std::to_string(std::get<0>(info.param)) + "Cell" +
             std::to_string(std::get<1>(info.param)) + "Margin" +
             std::to_string(std::get<2>(info.param));
    });

TEST(MarkerImageOfSide, IsTheCrispPictureWhenCellsAreWholePixels) {
  for (int id = 0; id < 8; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(cv::norm(MarkerImageOfSide(id, 13 * 7), MarkerImage(id, 7), cv::NORM_INF), 0);
  }
}

TEST(MarkerImageOfSide, KeepsItsSideAndInkWhenCellsFallBetweenPixels) {
  const int side = 100;  // 13 cells of 7.69 pixels
  const double cell = side / 13.0;
  for (int id = 0; id < 8; ++id) {
    SCOPED_TRACE(id);
    const cv::Mat1b image = MarkerImageOfSide(id, side);
    ASSERT_EQ(image.size(), cv::Size(side, side));
    int darkCells = 0;
    for (int row = 0; row < 13; ++row) {
      for (int col = 0; col < 13; ++col) {
        const bool dark = ExpectedDark(id, row, col, 2);
        darkCells += dark;
        const cv::Point centre(static_cast<int>((col + 0.5) * cell),
                               static_cast<int>((row + 0.5) * cell));
        EXPECT_EQ(image(centre), dark ? 0 : 255) << "cell " << row << "," << col;
      }
    }
    // The ink's total area is exact, up to rounding each pixel to 8 bits.
    const double ink = (side * side * 255.0 - cv::sum(image)[0]) / 255.0;
    EXPECT_NEAR(ink, darkCells * cell * cell, side * side * 0.5 / 255);
  }
}

// Rendered frames: a code cell's centre, found from the image alone for a facing marker.
struct OrientationCase {
  std::string name;
  double roll;
  // The code cell (row, col) appears at centre + side / 9 * (a * (col - 2) + b * (row - 2))
  // with these image directions a (along a code row) and b (down a code column).
  cv::Point2d along, down;
};

void PrintTo(const OrientationCase& c, std::ostream* os) { *os << c.name; }

class RenderedOrientationTest : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(RenderedOrientationTest, CodeCellsSitWhereTheTurnTakesThem) {
  const OrientationCase& c = GetParam();
  const Camera camera{320, 240, 0.86};
  const cv::Point2d centre(160, 120);
  const double side = 135;
  for (int id = 0; id < 8; ++id) {
    SCOPED_TRACE(id);
    PoseLayout layout;
    layout.centre = centre;
    layout.side = side;
    layout.roll = c.roll;
    Scene scene;
    scene.markers.push_back({id, MakePose(camera, layout), {}});
    const MarkerStyle style;
    const cv::Mat image =
        RenderFrame(camera, GreyBackground(camera.Size(), 128), scene, style).image;
    for (int row = 0; row < 5; ++row) {
      for (int col = 0; col < 5; ++col) {
        const cv::Point2d p = centre + side / 9 * (c.along * (col - 2.0) + c.down * (row - 2.0));
        const cv::Vec3b v = image.at<cv::Vec3b>(cv::Point(cvRound(p.x), cvRound(p.y)));
        const bool dark = pemko::MarkerCodes[id][row][col];
        EXPECT_EQ(v[0], dark ? style.ink : style.paper) << "cell " << row << "," << col;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    QuarterTurns, RenderedOrientationTest,
    ::testing::Values(OrientationCase{"Upright", 0, {1, 0}, {0, 1}},
                      OrientationCase{"QuarterClockwise", 90, {0, 1}, {-1, 0}},
                      OrientationCase{"HalfTurn", 180, {-1, 0}, {0, -1}},
                      OrientationCase{"QuarterAnticlockwise", 270, {0, -1}, {1, 0}}),
    [](const ::testing::TestParamInfo<OrientationCase>& info) { return info.param.name; });

// The way the library reads a code: warp the quad whose corner 0 is the marker's corner 3 (the
// upright code's top-left) onto a square, (0, 0), (S, 0), (S, S), (0, S), and sample the 5 x 5
// middle cells. The result is the upright code, however the marker lies.
TEST(RenderedMarker, ReadsUprightThroughItsCornersInLibraryOrder) {
  const Camera camera{640, 480, 0.86};
  Random random(21);
  PoseBounds bounds;
  bounds.minSide = 120;
  bounds.maxSide = 200;
  bounds.maxTilt = 45;
  for (int i = 0; i < 16; ++i) {
    const int id = i % 8;
    SCOPED_TRACE(i);
    const Scene scene = {{{id, *RandomPose(camera, bounds, random), {}}}};
    const Frame frame = RenderFrame(camera, ClutterBackground(camera.Size(), i), scene);
    cv::Mat grey;
    cv::cvtColor(frame.image, grey, cv::COLOR_BGR2GRAY);
    const std::array<cv::Point2d, 4>& c = frame.truth.markers[0].corners;
    const std::vector<cv::Point2f> quad = {c[3], c[0], c[1], c[2]};
    const float s = 90;
    const std::vector<cv::Point2f> square = {{0, 0}, {s, 0}, {s, s}, {0, s}};
    cv::Mat code;
    cv::warpPerspective(grey, code, cv::getPerspectiveTransform(quad, square), cv::Size(90, 90));
    for (int row = 0; row < 5; ++row) {
      for (int col = 0; col < 5; ++col) {
        const double mean = cv::mean(code(cv::Rect(20 + 10 * col, 20 + 10 * row, 10, 10)))[0];
        EXPECT_EQ(mean <= 127, pemko::MarkerCodes[id][row][col]) << "cell " << row << "," << col;
      }
    }
  }
}

}  // namespace
}  // namespace pemko::render
