// The printable marker picture: its cells, its anti-aliased edges, and that detection reads it.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <string>
#include <tuple>

#include "pemko.h"
#include "pemko/detector.hpp"
#include "support/quad_threshold_guard.h"

namespace pemko {
namespace {

constexpr int kCells = 13;  // 9 of the black square, a margin of two on each side

// Dark cells of the 13 x 13 grid as the picture must show them.
bool CellDark(int id, int row, int col) {
  if (row < 2 || col < 2 || row > 10 || col > 10) return false;  // margin
  if (row < 4 || col < 4 || row > 8 || col > 8) return true;     // black ring
  return MarkerCodes[id][row - 4][col - 4];
}

class CrispMarkerImageTest : public ::testing::TestWithParam<std::tuple<int, int>> {};

// Sides that are a whole number of cells: every pixel is black or white as its cell.
TEST_P(CrispMarkerImageTest, EveryPixelIsItsCellsColour) {
  const auto [id, cellPixels] = GetParam();
  const cv::Mat image = markerImage(id, kCells * cellPixels);
  ASSERT_EQ(image.type(), CV_8UC1);
  ASSERT_EQ(image.size(), cv::Size(kCells * cellPixels, kCells * cellPixels));
  for (int y = 0; y < image.rows; ++y) {
    for (int x = 0; x < image.cols; ++x) {
      const int expected = CellDark(id, y / cellPixels, x / cellPixels) ? 0 : 255;
      ASSERT_EQ(image.at<uchar>(y, x), expected) << "pixel " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(IdsAndCells, CrispMarkerImageTest,
                         ::testing::Combine(::testing::Range(0, 8), ::testing::Values(1, 3, 20)),
                         [](const auto& info) {
                           return "Id" + std::to_string(std::get<0>(info.param)) + "Cell" +
                                  std::to_string(std::get<1>(info.param)) + "px";
                         });

// Any other side: the mean grey is the picture's light area, edges fall between levels.
TEST(MarkerImageTest, OtherSidesKeepTheDarkAreaExactly) {
  for (int side : {13, 50, 99, 200, 301}) {
    SCOPED_TRACE(side);
    const cv::Mat image = markerImage(3, side);
    ASSERT_EQ(image.size(), cv::Size(side, side));
    int darkCells = 0;
    for (int row = 0; row < kCells; ++row) {
      for (int col = 0; col < kCells; ++col) darkCells += CellDark(3, row, col);
    }
    const double expectedMean = 255.0 * (1.0 - darkCells / double(kCells * kCells));
    // Rounding each pixel to a grey level moves the mean by half a level at most.
    EXPECT_NEAR(cv::mean(image)[0], expectedMean, 0.5);
  }
}

TEST(MarkerImageTest, RefusesUnknownIdsSidesAndMargins) {
  EXPECT_TRUE(markerImage(-1, 100).empty());
  EXPECT_TRUE(markerImage(8, 100).empty());
  EXPECT_TRUE(markerImage(0, 12).empty());
  EXPECT_TRUE(markerImage(0, 0).empty());
  EXPECT_TRUE(markerImage(0, 8, 0).empty());
  EXPECT_TRUE(markerImage(0, 100, -1).empty());
  EXPECT_TRUE(markerImage(0, 40000).empty());
  EXPECT_FALSE(markerImage(0, 9, 0).empty());
}

// The margin only adds white cells round the same black square.
TEST(MarkerImageTest, MarginsFrameTheSameSquare) {
  for (int margin : {0, 1, 3}) {
    SCOPED_TRACE(margin);
    const int cell = 6;
    const int side = (9 + 2 * margin) * cell;
    const cv::Mat image = markerImage(5, side, margin);
    const cv::Rect square(margin * cell, margin * cell, 9 * cell, 9 * cell);
    EXPECT_EQ(cv::norm(image(square), markerImage(5, 9 * cell, 0), cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::countNonZero(image) - cv::countNonZero(image(square)),
              side * side - square.area());
  }
}

class MarkerImageDetectionTest : public test::QuadThresholdGuard,
                                 public ::testing::WithParamInterface<int> {};

// The picture, printed and seen face-on, is the marker of its id.
TEST_P(MarkerImageDetectionTest, DetectionReadsItsId) {
  const int id = GetParam();
  cv::Mat frame(480, 640, CV_8UC1, cv::Scalar(200));
  markerImage(id, 211).copyTo(frame(cv::Rect(200, 120, 211, 211)));
  MarkerDetector detector;
  const std::vector<Detection> detections = detector.detect(frame);
  ASSERT_EQ(detections.size(), 1u);
  EXPECT_EQ(detections[0].id, id);
  // Corner 0 is the top-right of the upright code: the picture's black square there.
  const double cell = 211.0 / kCells;
  EXPECT_NEAR(detections[0].corners[0].x, 200 + 11 * cell - 0.5, 1.5);
  EXPECT_NEAR(detections[0].corners[0].y, 120 + 2 * cell - 0.5, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Ids, MarkerImageDetectionTest, ::testing::Range(0, 8));

}  // namespace
}  // namespace pemko
