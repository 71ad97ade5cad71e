// The grey conversion against cvCvtColor, its oracle: every colour, odd widths, rows inside a
// wider image, and the frames it leaves to OpenCV.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <string>

#include "detector/candidates/grey_conversion.h"

namespace pemko {
namespace {

using detail::ConvertToGrey;

cv::Mat OpenCvGrey(const cv::Mat& frame) {
  cv::Mat expected(frame.size(), CV_8UC1);
  IplImage in = cvIplImage(frame);
  CvMat out = cvMat(expected);
  cvCvtColor(&in, &out, CV_BGR2GRAY);
  return expected;
}

cv::Mat OurGrey(const cv::Mat& frame) {
  cv::Mat result(frame.size(), CV_8UC1, cv::Scalar(77));
  IplImage in = cvIplImage(frame);
  CvMat out = cvMat(result);
  ConvertToGrey(&in, &out);
  return result;
}

int DifferingPixels(const cv::Mat& a, const cv::Mat& b) { return cv::countNonZero(a != b); }

// All 2^24 colours, one a pixel.
TEST(GreyConversionTest, EveryColourGivesOpenCvsGrey) {
  cv::Mat frame(4096, 4096, CV_8UC3);
  for (int y = 0; y < frame.rows; ++y) {
    for (int x = 0; x < frame.cols; ++x) {
      const int colour = y * frame.cols + x;
      frame.at<cv::Vec3b>(y, x) = cv::Vec3b(colour & 255, (colour >> 8) & 255, colour >> 16);
    }
  }
  EXPECT_EQ(DifferingPixels(OurGrey(frame), OpenCvGrey(frame)), 0);
}

struct SizeCase {
  std::string name;
  int width;
  int height;
};

class GreyConversionSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(GreyConversionSizeTest, NoiseGivesOpenCvsGrey) {
  cv::Mat frame(GetParam().height, GetParam().width, CV_8UC3);
  cv::RNG(GetParam().width).fill(frame, cv::RNG::UNIFORM, 0, 256);
  EXPECT_EQ(DifferingPixels(OurGrey(frame), OpenCvGrey(frame)), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GreyConversionSizeTest,
                         ::testing::Values(SizeCase{"OnePixel", 1, 1}, SizeCase{"OddRow", 37, 1},
                                           SizeCase{"OneColumn", 1, 29},
                                           SizeCase{"Vga", 640, 480},
                                           SizeCase{"OddHd", 1281, 719}),
                         [](const auto& info) { return info.param.name; });

// A frame whose rows do not follow each other in memory, written into rows of a wider image.
TEST(GreyConversionTest, RowsInsideWiderImages) {
  cv::Mat wideFrame(120, 300, CV_8UC3);
  cv::RNG(9).fill(wideFrame, cv::RNG::UNIFORM, 0, 256);
  const cv::Mat frame = wideFrame(cv::Rect(7, 3, 201, 100));
  cv::Mat wideResult(100, 260, CV_8UC1, cv::Scalar(77));
  cv::Mat result = wideResult(cv::Rect(50, 0, 201, 100));
  IplImage in = cvIplImage(frame);
  CvMat out = cvMat(result);
  ConvertToGrey(&in, &out);
  EXPECT_EQ(DifferingPixels(result, OpenCvGrey(frame.clone())), 0);
  EXPECT_EQ(cv::countNonZero(wideResult(cv::Rect(0, 0, 50, 100)) != 77), 0);
  EXPECT_EQ(cv::countNonZero(wideResult(cv::Rect(251, 0, 9, 100)) != 77), 0);
}

// Four channels go to OpenCV, which reads the first three as blue, green, red.
TEST(GreyConversionTest, FourChannelFrameGivesOpenCvsGrey) {
  cv::Mat frame(48, 64, CV_8UC4);
  cv::RNG(4).fill(frame, cv::RNG::UNIFORM, 0, 256);
  EXPECT_EQ(DifferingPixels(OurGrey(frame), OpenCvGrey(frame)), 0);
}

TEST(GreyConversionTest, FrameOfAnotherSizeRaisesOpenCvsError) {
  cv::Mat frame(48, 64, CV_8UC3, cv::Scalar::all(9));
  cv::Mat grey(48, 63, CV_8UC1);
  IplImage in = cvIplImage(frame);
  CvMat out = cvMat(grey);
  EXPECT_THROW(ConvertToGrey(&in, &out), cv::Exception);
}

}  // namespace
}  // namespace pemko
