// The contour tracing against cvFindContours, which it replaces: the same list bit for bit (order,
// flags, boxes, points) on binary images of every kind, and the same list less the contours whose
// box cannot hold a quad.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "detector/candidates/contour_bounds.h"
#include "detector/candidates/contour_tracing.h"
#include "render/render.h"

namespace pemko {
namespace {

enum class Pattern {
  Black,
  White,        // one outer border along the cleared frame
  Noise,        // single pixels, diagonal touches and one-pixel necks everywhere
  Blobs,        // blurred noise: large shapes with holes
  Checker,      // pixels touching only at corners
  Lines,        // one-pixel lines, traced twice over
  Rings,        // holes inside shapes inside holes
  RenderedFrame,
  Photograph,
};

struct ImageCase {
  std::string name;
  int width;
  int height;
  Pattern pattern;
  int padding = 0;  // bytes past each row, for a matrix over part of a wider buffer
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

cv::Mat Threshold(const cv::Mat& grey) {
  cv::Mat binary;
  cv::adaptiveThreshold(grey, binary, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 31,
                        5);
  return binary;
}

cv::Mat RenderedGrey(int width, int height) {
  const render::Camera camera{width, height, 0.86};
  render::Random poses(3);
  const cv::Mat background = render::ClutterBackground(camera.Size(), 3);
  const auto scene = render::RandomScene(camera, {0, 2, 5, 7}, render::PoseBounds{}, poses)
                         .value_or(render::Scene{});
  const cv::Mat frame = render::RenderFrame(camera, background, scene, {}, {}).image;
  cv::Mat grey;
  cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

// A photograph's grey, cut to the case's size; empty when the shared data are not at hand.
cv::Mat PhotographGrey(int width, int height) {
  const char* shared = std::getenv("PEMKO_SHARED_DATA");
  if (shared == nullptr) return {};
  const std::filesystem::path path =
      std::filesystem::path(shared) / "backgrounds" / "aloeL.jpg";
  const cv::Mat photo = cv::imread(path.string(), cv::IMREAD_GRAYSCALE);
  if (photo.cols < width || photo.rows < height) return {};
  return photo(cv::Rect(0, 0, width, height)).clone();
}

// A binary image of 0 and 255; empty when the case cannot be made here.
cv::Mat MakeBinary(const ImageCase& c) {
  cv::Mat image(c.height, c.width, CV_8UC1, cv::Scalar(0));
  cv::RNG random(static_cast<std::uint64_t>(c.width) * 7919 + c.height);
  switch (c.pattern) {
    case Pattern::Black:
      break;
    case Pattern::White:
      image.setTo(255);
      break;
    case Pattern::Noise:
      random.fill(image, cv::RNG::UNIFORM, 0, 256);
      cv::threshold(image, image, 127, 255, cv::THRESH_BINARY);
      break;
    case Pattern::Blobs:
      random.fill(image, cv::RNG::UNIFORM, 0, 256);
      cv::GaussianBlur(image, image, cv::Size(15, 15), 4);
      cv::threshold(image, image, 128, 255, cv::THRESH_BINARY);
      break;
    case Pattern::Checker:
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) image.at<uchar>(y, x) = (x + y) % 2 ? 255 : 0;
      break;
    case Pattern::Lines:
      for (int k = 0; k < 40; ++k) {
        const cv::Point a(random.uniform(0, c.width), random.uniform(0, c.height));
        const cv::Point b(random.uniform(0, c.width), random.uniform(0, c.height));
        cv::line(image, a, b, cv::Scalar(255), 1, k % 2 ? cv::LINE_8 : cv::LINE_4);
      }
      break;
    case Pattern::Rings: {
      const cv::Point centre(c.width / 2, c.height / 2);
      for (int r = std::min(c.width, c.height) / 2; r > 0; r -= 6)
        cv::circle(image, centre, r, cv::Scalar(r / 6 % 2 ? 255 : 0), cv::FILLED);
      break;
    }
    case Pattern::RenderedFrame:
      image = Threshold(RenderedGrey(c.width, c.height));
      break;
    case Pattern::Photograph: {
      const cv::Mat grey = PhotographGrey(c.width, c.height);
      if (grey.empty()) return {};
      image = Threshold(grey);
      break;
    }
  }
  return image;
}

const ImageCase kImages[] = {
    {"OnePixel", 1, 1, Pattern::White},
    {"OneRow", 9, 1, Pattern::White},
    {"OneColumn", 1, 9, Pattern::White},
    {"TwoByTwo", 2, 2, Pattern::White},
    {"ThreeByThree", 3, 3, Pattern::White},
    {"Black", 64, 48, Pattern::Black},
    {"White", 64, 48, Pattern::White},
    {"NoiseSmall", 17, 9, Pattern::Noise},
    {"Noise", 331, 217, Pattern::Noise},
    {"NoisePadded", 331, 217, Pattern::Noise, 13},
    {"Blobs", 640, 480, Pattern::Blobs},
    {"BlobsPadded", 97, 61, Pattern::Blobs, 3},
    {"Checker", 45, 31, Pattern::Checker},
    {"Lines", 200, 150, Pattern::Lines},
    {"Rings", 160, 120, Pattern::Rings},
    {"RenderedFrame", 640, 480, Pattern::RenderedFrame},
    {"Photograph", 1280, 720, Pattern::Photograph},
};

class ContourTracingTest : public ::testing::TestWithParam<ImageCase> {
 protected:
  void SetUp() override {
    binary_ = MakeBinary(GetParam());
    if (binary_.empty()) GTEST_SKIP() << "no shared photographs";
    storage_ = cvCreateMemStorage(0);
  }
  void TearDown() override {
    if (storage_ != nullptr) cvReleaseMemStorage(&storage_);
  }

  // Every contour cvFindContours gives, in its order.
  std::vector<CvSeq*> OpenCvContours() {
    cv::Mat image = binary_.clone();
    CvMat header = cvMat(image);
    CvSeq* first = nullptr;
    cvFindContours(&header, storage_, &first, sizeof(CvContour), CV_RETR_LIST,
                   CV_CHAIN_APPROX_NONE, cvPoint(0, 0));
    std::vector<CvSeq*> contours;
    for (CvSeq* c = first; c != nullptr; c = c->h_next) contours.push_back(c);
    return contours;
  }

  // The traced contours, the image held in a buffer `padding` bytes wider than its rows.
  std::vector<CvSeq*> TracedContours(double minArea) {
    const int padding = GetParam().padding;
    buffers_.emplace_back(binary_.rows, binary_.cols + padding, CV_8UC1, cv::Scalar(77));
    cv::Mat image = buffers_.back()(cv::Rect(0, 0, binary_.cols, binary_.rows));
    binary_.copyTo(image);
    CvMat header = cvMat(image);
    std::vector<CvSeq*> contours;
    for (CvSeq* c = detail::TraceContours(&header, storage_, minArea, points_); c != nullptr;
         c = c->h_next)
      contours.push_back(c);
    // The padding is no part of the image.
    for (int y = 0; y < image.rows; ++y)
      for (int x = binary_.cols; x < binary_.cols + padding; ++x)
        EXPECT_EQ(buffers_.back().at<uchar>(y, x), 77) << "row " << y;
    return contours;
  }

  cv::Mat binary_;
  CvMemStorage* storage_ = nullptr;
  std::vector<CvPoint> points_;
  std::vector<cv::Mat> buffers_;
};

void ExpectSameContours(const std::vector<CvSeq*>& traced, const std::vector<CvSeq*>& expected) {
  ASSERT_EQ(traced.size(), expected.size());
  for (size_t i = 0; i < traced.size(); ++i) {
    SCOPED_TRACE("contour " + std::to_string(i));
    const CvSeq* a = traced[i];
    const CvSeq* b = expected[i];
    ASSERT_EQ(a->flags, b->flags);
    ASSERT_EQ(a->header_size, b->header_size);
    ASSERT_EQ(a->elem_size, b->elem_size);
    ASSERT_EQ(a->total, b->total);
    const CvRect boxA = reinterpret_cast<const CvContour*>(a)->rect;
    const CvRect boxB = reinterpret_cast<const CvContour*>(b)->rect;
    ASSERT_EQ(boxA.x, boxB.x);
    ASSERT_EQ(boxA.y, boxB.y);
    ASSERT_EQ(boxA.width, boxB.width);
    ASSERT_EQ(boxA.height, boxB.height);
    std::vector<CvPoint> pointsA(a->total), pointsB(b->total);
    cvCvtSeqToArray(a, pointsA.data(), CV_WHOLE_SEQ);
    cvCvtSeqToArray(b, pointsB.data(), CV_WHOLE_SEQ);
    for (int k = 0; k < a->total; ++k) {
      ASSERT_EQ(pointsA[k].x, pointsB[k].x) << "point " << k;
      ASSERT_EQ(pointsA[k].y, pointsB[k].y) << "point " << k;
    }
    // Linked both ways, as OpenCV links its list.
    EXPECT_EQ(a->h_prev, i == 0 ? nullptr : traced[i - 1]);
    EXPECT_EQ(a->v_prev, nullptr);
    EXPECT_EQ(a->v_next, nullptr);
  }
}

TEST_P(ContourTracingTest, GivesEveryContourOfOpenCv) {
  // Every box can hold an area below zero.
  const std::vector<CvSeq*> traced = TracedContours(-1);
  ExpectSameContours(traced, OpenCvContours());
}

TEST_P(ContourTracingTest, DropsOnlyContoursTooSmallForAQuad) {
  for (double minArea : {0.0, 24.0, 400.0}) {
    SCOPED_TRACE("minArea " + std::to_string(minArea));
    std::vector<CvSeq*> expected;
    for (CvSeq* c : OpenCvContours())
      if (detail::BoundingBoxCanHold(c, minArea)) expected.push_back(c);
    ExpectSameContours(TracedContours(minArea), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Images, ContourTracingTest, ::testing::ValuesIn(kImages),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pemko
