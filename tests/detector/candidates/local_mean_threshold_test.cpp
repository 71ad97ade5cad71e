// The frame's binarisation against cvAdaptiveThreshold, which it replaces: the same image bit
// for bit, on images of every size and kind, at several block sizes and offsets, on one thread
// and on several.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <string>
#include <vector>

#include "detector/candidates/local_mean_threshold.h"
#include "render/render.h"

namespace pemko {
namespace {

using detail::ThresholdBelowLocalMean;
using detail::ThresholdBelowLocalMeanInBands;

enum class Pattern { Noise, Black, White, Checker, Stripes, Gradient, RenderedFrame };

struct ImageCase {
  std::string name;
  int width;
  int height;
  Pattern pattern;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure message instead of the raw bytes of the struct.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

// The matrix starts out uninitialised, so each pattern has to write every pixel; a gap would leave
// whatever the memory held and make the test unrepeatable.
cv::Mat MakeImage(const ImageCase& c) {
  cv::Mat image(c.height, c.width, CV_8UC1);
  // The seed comes from the size alone (97 by 1 gives 97 * 7919 + 1 = 768144), so a case sees the
  // same noise at every setting and on every run.
  cv::RNG random(static_cast<std::uint64_t>(c.width) * 7919 + c.height);
  switch (c.pattern) {
    case Pattern::Noise:
      random.fill(image, cv::RNG::UNIFORM, 0, 256);
      break;
    case Pattern::Black:
      image.setTo(0);
      break;
    case Pattern::White:
      image.setTo(255);
      break;
    case Pattern::Checker:  // the largest window sums next to the smallest
      for (int y = 0; y < c.height; ++y) {
        // Squares of 8 by 8 pixels: (8, 0) gives (1 + 0) % 2 = 1, so 255, and (8, 8) gives 2 % 2 =
        // 0, so 0.
        for (int x = 0; x < c.width; ++x) image.at<uchar>(y, x) = ((x / 8 + y / 8) % 2) * 255;
      }
      break;
    case Pattern::Stripes:  // means that land on every rounding case
      for (int y = 0; y < c.height; ++y) {
        // Values are multiples of 11 from 0 to 242. Pixel (1, 0) gives 37 % 23 = 14, so 154; the
        // one below it gives 48 % 23 = 2, so 22.
        for (int x = 0; x < c.width; ++x) image.at<uchar>(y, x) = (x * 37 + y * 11) % 23 * 11;
      }
      break;
    case Pattern::Gradient:
      for (int y = 0; y < c.height; ++y) {
        // The ramp wraps from 255 to 0, at x = 256 in row 0 and at x = 56 in row 100, which puts a
        // hard edge into an otherwise smooth image.
        for (int x = 0; x < c.width; ++x) image.at<uchar>(y, x) = (x + 2 * y) % 256;
      }
      break;
    case Pattern::RenderedFrame: {
      const render::Camera camera{c.width, c.height, 0.86};
      render::Random poses(5);
      const cv::Mat background = render::ClutterBackground(camera.Size(), 5);
      const auto scene =
          render::RandomScene(camera, {0, 3, 6}, render::PoseBounds{}, poses).value_or(render::Scene{});
      render::Degradations degradations;
      degradations.noiseSigma = 4;
      degradations.noiseSeed = 5;
      const cv::Mat frame = render::RenderFrame(camera, background, scene, {}, degradations).image;
      cv::cvtColor(frame, image, cv::COLOR_BGR2GRAY);
      break;
    }
  }
  return image;
}

// The oracle: a pixel becomes 255 where it is at most the window's rounded mean less the offset,
// and 0 elsewhere. With mean 100 and offset 5, grey 95 gives 255 and grey 96 gives 0.
cv::Mat OpenCvThreshold(const cv::Mat& gray, int blockSize, int offset) {
  cv::Mat expected(gray.size(), CV_8UC1);
  CvMat in = cvMat(gray);
  CvMat out = cvMat(expected);
  cvAdaptiveThreshold(&in, &out, 255, CV_ADAPTIVE_THRESH_MEAN_C, CV_THRESH_BINARY_INV, blockSize,
                      offset);
  return expected;
}

cv::Mat OurThreshold(const cv::Mat& gray, int blockSize, int offset) {
  // The result can hold only 0 or 255, so a pixel left at 77 differs from the oracle whatever the
  // right value is.
  cv::Mat result(gray.size(), CV_8UC1, cv::Scalar(77));
  CvMat in = cvMat(gray);
  CvMat out = cvMat(result);
  detail::ThresholdBuffers buffers;
  ThresholdBelowLocalMean(&in, &out, blockSize, offset, buffers);
  return result;
}

void ExpectSameImage(const cv::Mat& actual, const cv::Mat& expected) {
  const int differing = cv::countNonZero(actual != expected);
  EXPECT_EQ(differing, 0) << "of " << expected.total() << " pixels";
}

const ImageCase kImages[] = {
    {"OnePixel", 1, 1, Pattern::Noise},
    {"OneRow", 97, 1, Pattern::Noise},
    {"OneColumn", 1, 83, Pattern::Noise},
    {"TwoByThree", 2, 3, Pattern::Stripes},
    {"NarrowerThanBlock", 17, 45, Pattern::Noise},
    {"BlockSized", 31, 31, Pattern::Noise},
    {"OddNoise", 641, 479, Pattern::Noise},
    {"Black", 64, 48, Pattern::Black},
    {"White", 64, 48, Pattern::White},
    {"Checker", 200, 150, Pattern::Checker},
    {"Stripes", 333, 201, Pattern::Stripes},
    {"Gradient", 300, 260, Pattern::Gradient},
    {"Frame640", 640, 480, Pattern::RenderedFrame},
    {"Frame1280", 1280, 720, Pattern::RenderedFrame},
};

// OpenCV takes only odd block sizes above 1. A negative offset raises the threshold above the
// mean: with -4 and mean 100, greys up to 104 become 255.
struct Setting {
  int blockSize;
  int offset;
};

class LocalMeanThresholdTest
    : public ::testing::TestWithParam<std::tuple<ImageCase, Setting>> {};

TEST_P(LocalMeanThresholdTest, EqualsAdaptiveThreshold) {
  const auto& [image, setting] = GetParam();
  const cv::Mat gray = MakeImage(image);
  ExpectSameImage(OurThreshold(gray, setting.blockSize, setting.offset),
                  OpenCvThreshold(gray, setting.blockSize, setting.offset));
}

INSTANTIATE_TEST_SUITE_P(
    Images, LocalMeanThresholdTest,
    ::testing::Combine(::testing::ValuesIn(kImages),
                       ::testing::Values(Setting{31, 5}, Setting{3, 5}, Setting{5, 0},
                                         Setting{61, -4}, Setting{181, 12})),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so the sign is spelled out, as
      // in Frame640_Block61_OffsetMinus4.
      const Setting& s = std::get<1>(info.param);
      return std::get<0>(info.param).name + "_Block" + std::to_string(s.blockSize) + "_Offset" +
             (s.offset < 0 ? "Minus" : "") + std::to_string(std::abs(s.offset));
    });

// Rows that do not follow each other in memory (a matrix inside a wider one), on the caller's
// thread with buffers used before for another image, and in bands on several threads, each with
// column sums of its own.
TEST(LocalMeanThresholdLayoutTest, PaddedRowsAndThreadedBandsGiveTheSameImage) {
  cv::Mat wide(400, 1000, CV_8UC1);
  cv::RNG(3).fill(wide, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(wide, wide, cv::Size(5, 5), 1.5);
  // Rows of this view are 701 pixels wide but start 1000 bytes apart, so code that steps by width
  // instead of by the row step reads the wrong pixels.
  const cv::Mat gray = wide(cv::Rect(13, 0, 701, 400));
  const cv::Mat expected = OpenCvThreshold(gray, 31, 5);

  cv::Mat outerResult(400, 900, CV_8UC1, cv::Scalar(77));
  cv::Mat result = outerResult(cv::Rect(100, 0, 701, 400));
  CvMat in = cvMat(gray);
  CvMat out = cvMat(result);
  detail::ThresholdBuffers buffers;
  // Wider than the image under test (1280 against 701) and only 7 rows high, so the buffers come
  // to the second call with another size and stale sums.
  const cv::Mat other = MakeImage({"Other", 1280, 7, Pattern::Noise});
  CvMat otherIn = cvMat(other);
  cv::Mat otherResult(other.size(), CV_8UC1);
  CvMat otherOut = cvMat(otherResult);
  ThresholdBelowLocalMean(&otherIn, &otherOut, 31, 5, buffers);
  ThresholdBelowLocalMean(&in, &out, 31, 5, buffers);
  ExpectSameImage(result, expected);

  // The thread count is global to the process, so it is kept here and put back after the loop for
  // the tests that follow.
  const int threads = cv::getNumThreads();
  for (int n : {1, 4}) {
    SCOPED_TRACE(std::to_string(n) + " threads");
    cv::setNumThreads(n);
    // Without this reset the correct pixels of the previous run would hide any that this run fails
    // to write.
    result.setTo(77);
    ThresholdBelowLocalMeanInBands(&in, &out, 31, 5);
    ExpectSameImage(result, expected);
  }
  cv::setNumThreads(threads);
  // Nothing outside the result's own columns is written.
  EXPECT_EQ(cv::countNonZero(outerResult(cv::Rect(0, 0, 100, 400)) != 77), 0);
}

}  // namespace
}  // namespace pemko
