/*
 * Checks DrawSegmentedContour against images drawn with cv::circle and cv::line. The breakpoints
 * are indices into a square contour; each one gets a circle, the first in the start colour, and a
 * chord to the next, with the last chord closing the polygon.
 */
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

#include "pemko.h"
#include "support/contour_fixture.h"

namespace pemko {
namespace {

const CvScalar kSegmentColor = cvScalar(255, 255, 255, 0);
const CvScalar kStartColor = cvScalar(0, 0, 255, 0);

class DrawSegmentedContourTest : public ::testing::Test {
 protected:
  // A 25 x 25 square traced clockwise from its top-left corner (40, 30): 100 points, 25 a side.
  DrawSegmentedContourTest()
      : contour(fixture.MakeContour(
            test::PolygonOutline({{40, 30}, {65, 30}, {65, 55}, {40, 55}}))),
        canvas(100, 120, CV_8UC3, cv::Scalar::all(0)),
        image(cvIplImage(canvas)) {}

  cv::Mat Draw(const std::vector<int>& breakpoints) {
    DrawSegmentedContour(&image, contour, fixture.MakeIntSeq(breakpoints), kSegmentColor,
                         kStartColor);
    // The returned Mat shares its pixels with canvas, so a second call in one test would draw over
    // the first result.
    return canvas;
  }

  // Order matters here: fixture makes contour, and image is a header over the pixels of canvas.
  test::ContourFixture fixture;
  CvSeq* contour;
  cv::Mat canvas;
  IplImage image;
};

cv::Scalar AsScalar(const CvScalar& c) { return cv::Scalar(c.val[0], c.val[1], c.val[2]); }

bool SameImage(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat difference;
  cv::absdiff(a, b, difference);
  // countNonZero takes a single channel, so the three are laid side by side first.
  return cv::countNonZero(difference.reshape(1)) == 0;
}

TEST_F(DrawSegmentedContourTest, DrawsChordsBetweenBreakpointsAndClosesThePolygon) {
  ASSERT_EQ(contour->total, 100);
  const cv::Mat drawn = Draw({20, 45, 70, 95});

  // Contour points 20, 45, 70 and 95 lie 20 steps along the top, right, bottom and left sides.
  const std::vector<cv::Point> breakpoints = {{60, 30}, {65, 50}, {45, 55}, {40, 35}};
  cv::Mat expected(drawn.size(), drawn.type(), cv::Scalar::all(0));
  for (size_t i = 0; i < breakpoints.size(); ++i) {
    // The circle comes before its chord, so the white chord overwrites the start circle where they
    // cross. The modulo below sends the last chord from point 95 back to point 20.
    cv::circle(expected, breakpoints[i], 5, AsScalar(i == 0 ? kStartColor : kSegmentColor), 1,
               cv::LINE_8);
    cv::line(expected, breakpoints[i], breakpoints[(i + 1) % 4], AsScalar(kSegmentColor), 1,
             cv::LINE_8);
  }
  EXPECT_TRUE(SameImage(drawn, expected));

  // The start circle keeps its own colour away from the chords.
  EXPECT_EQ(drawn.at<cv::Vec3b>(25, 60), cv::Vec3b(0, 0, 255));
  // Row 50, column 70 is the rightmost pixel of the circle around (65, 50).
  EXPECT_EQ(drawn.at<cv::Vec3b>(50, 70), cv::Vec3b(255, 255, 255));
}

TEST_F(DrawSegmentedContourTest, EmptyListDrawsNothing) {
  EXPECT_EQ(cv::countNonZero(Draw({}).reshape(1)), 0);
}

TEST_F(DrawSegmentedContourTest, SingleBreakpointDrawsItsCircleAndOnePixel) {
  const cv::Mat drawn = Draw({20});
  cv::Mat expected(drawn.size(), drawn.type(), cv::Scalar::all(0));
  cv::circle(expected, cv::Point(60, 30), 5, AsScalar(kStartColor), 1, cv::LINE_8);
  // The chord runs from the point to itself, leaving one white pixel at the circle's centre.
  expected.at<cv::Vec3b>(30, 60) = cv::Vec3b(255, 255, 255);
  EXPECT_TRUE(SameImage(drawn, expected));
}

}  // namespace
}  // namespace pemko
