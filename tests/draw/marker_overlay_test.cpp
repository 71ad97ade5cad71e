/*
 * Draws a marker overlay onto a black image and judges it by its pixels. The marker is built from
 * corners projected through the test camera at a known pose; a test then sets its state,
 * relativeDist or stored corner, calls Draw, and counts exact colours or compares grey masks. The
 * cube colour goes by the state, and the grey texts are compared with an image lettered by the
 * test through cv::putText.
 */
#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <ostream>
#include <string>
#include <vector>

#include "pemko.h"
#include "support/marker_scene.h"

namespace pemko {
namespace {

// Channels are in OpenCV's BGR order. The first three are the cube colours for states 0, 1 and 2;
// grey is the colour of the texts.
const cv::Vec3b kWhite(255, 255, 255);
const cv::Vec3b kKept(0, 255, 212);
const cv::Vec3b kUpdated(255, 20, 20);
const cv::Vec3b kGrey(127, 127, 127);

class MarkerOverlayTest : public ::testing::Test {
 protected:
  MarkerOverlayTest()
      : marker_(6, test::ProjectCorners(camera_, test::TableTopPose()).data(), &camera_.matrix,
                &camera_.distortion) {}

  cv::Mat Draw() const {
    // Each call starts from a fresh black image, so one test can draw several states and compare
    // them.
    cv::Mat image(test::TestCamera::kHeight, test::TestCamera::kWidth, CV_8UC3, cv::Scalar::all(0));
    // The header shares the pixels of image, so what DrawMarker writes through it is in the
    // returned Mat.
    CvMat header = cvMat(image);
    marker_.DrawMarker(&header, &camera_.matrix, &camera_.distortion);
    return image;
  }

  // Model points projected with the marker's own pose, rounded as the overlay rounds them.
  std::vector<cv::Point> Projected(const std::vector<cv::Point3f>& points) const {
    std::vector<cv::Point2f> image;
    cv::projectPoints(points, cv::cvarrToMat(marker_.rotationVector),
                      cv::cvarrToMat(marker_.translationVector), camera_.Matrix(),
                      camera_.Distortion(), image);
    std::vector<cv::Point> rounded;
    for (const cv::Point2f& p : image) rounded.emplace_back(cvRound(p.x), cvRound(p.y));
    return rounded;
  }

  cv::Point ProjectedCorner0() const { return Projected({test::ModelCorners()[0]})[0]; }

  // Declared before marker_, whose initialiser reads it: members are initialised in declaration
  // order.
  test::TestCamera camera_;
  Marker marker_;
};

int CountPixels(const cv::Mat& image, const cv::Vec3b& colour) {
  cv::Mat mask;
  // Equal lower and upper bounds match one exact colour; a blended pixel would not count.
  cv::inRange(image, cv::Scalar(colour), cv::Scalar(colour), mask);
  return cv::countNonZero(mask);
}

cv::Mat GreyMask(const cv::Mat& image) {
  cv::Mat mask;
  cv::inRange(image, cv::Scalar(kGrey), cv::Scalar(kGrey), mask);
  return mask;
}

bool SameMask(const cv::Mat& a, const cv::Mat& b) { return cv::countNonZero(a != b) == 0; }

struct StateCase {
  std::string name;
  int state;
  cv::Vec3b cube;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

// The fixture is already a Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class CubeColourTest : public MarkerOverlayTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(CubeColourTest, FollowsTheState) {
  marker_.state = GetParam().state;
  const cv::Mat image = Draw();

  // The state's own colour must be present and the other two wholly absent, so a cube drawn in two
  // colours fails.
  for (const cv::Vec3b& colour : {kWhite, kKept, kUpdated}) {
    if (colour == GetParam().cube) {
      EXPECT_GT(CountPixels(image, colour), 300);
    } else {
      EXPECT_EQ(CountPixels(image, colour), 0);
    }
  }
  // The top edge above marker corners 0 and 1, away from every text and axis.
  const float h = static_cast<float>(Marker::MarkerScale / 2);
  const float top = static_cast<float>(Marker::MarkerScale);
  const cv::Point middle = Projected({{-h, 0, top}})[0];
  // Three by three pixels leave room for one pixel of rounding.
  const cv::Mat around = image(cv::Rect(middle - cv::Point(1, 1), cv::Size(3, 3)));
  EXPECT_GT(CountPixels(around, GetParam().cube), 0);
}

TEST_P(CubeColourTest, AxesKeepTheirColours) {
  marker_.state = GetParam().state;
  const cv::Mat image = Draw();
  // Blue, green and red in BGR. Exact matching keeps the axis colour (255, 0, 0) apart from the
  // cube colour (255, 20, 20).
  for (const cv::Vec3b& axis : {cv::Vec3b(255, 0, 0), cv::Vec3b(0, 255, 0), cv::Vec3b(0, 0, 255)}) {
    EXPECT_GT(CountPixels(image, axis), 20);
  }
}

INSTANTIATE_TEST_SUITE_P(States, CubeColourTest,
                         ::testing::Values(StateCase{"Decoded", 0, kWhite},
                                           StateCase{"Kept", 1, kKept},
                                           StateCase{"Updated", 2, kUpdated}),
                         [](const ::testing::TestParamInfo<StateCase>& info) {
                           return info.param.name;
                         });

TEST_F(MarkerOverlayTest, DistanceTextOnlyForTrackedMarkers) {
  marker_.relativeDist = 0.125;
  marker_.state = 0;
  const cv::Mat decoded = GreyMask(Draw());
  marker_.state = 1;
  const cv::Mat kept = GreyMask(Draw());
  marker_.state = 2;
  const cv::Mat updated = GreyMask(Draw());

  // Text rises from its origin, so the box reaches from 20 rows above corner 0 to 3 below it. The
  // id may fall in it too, hence the comparison with the decoded count plus 50 instead of with
  // zero.
  const cv::Rect nearCorner0(ProjectedCorner0() + cv::Point(0, -20), cv::Size(80, 24));
  EXPECT_GT(cv::countNonZero(kept(nearCorner0)), cv::countNonZero(decoded(nearCorner0)) + 50);
  EXPECT_TRUE(SameMask(kept, updated));
}

struct TextCase {
  std::string name;
  double relativeDist;
  std::string text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class OverlayTextTest : public MarkerOverlayTest, public ::testing::WithParamInterface<TextCase> {};

// With the stored corner 0 moved away from the projected one, the two texts lie apart: the id at
// the stored corner, the distance at the projection of model corner 0.
TEST_P(OverlayTextTest, IdAtStoredCornerDistanceAtProjectedCorner) {
  // Rounds to (60, 81), while truncation would give (60, 80), so the expected id below also tests
  // the rounding.
  marker_.corners[0] = cvPoint2D32f(60.4f, 80.6f);
  marker_.state = 1;
  marker_.relativeDist = GetParam().relativeDist;
  const cv::Mat drawn = GreyMask(Draw());

  cv::Mat expected(drawn.size(), CV_8UC3, cv::Scalar::all(0));
  cv::putText(expected, "6", cv::Point(60, 81), cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(kGrey), 1,
              cv::LINE_8);
  cv::putText(expected, GetParam().text, ProjectedCorner0(), cv::FONT_HERSHEY_SIMPLEX, 0.5,
              cv::Scalar(kGrey), 2, cv::LINE_8);
  EXPECT_TRUE(SameMask(drawn, GreyMask(expected)));
}

// The texts follow default stream formatting with six significant digits: 0.0123456789 becomes
// 0.0123457 and 1.5e-7 becomes 1.5e-07. The value is not multiplied by 100 before the percent
// sign.
INSTANTIATE_TEST_SUITE_P(Distances, OverlayTextTest,
                         ::testing::Values(TextCase{"Plain", 0.125, "0.125%"},
                                           TextCase{"Unscaled", 0.1, "0.1%"},
                                           TextCase{"SixDigits", 0.0123456789, "0.0123457%"},
                                           TextCase{"Exponent", 1.5e-7, "1.5e-07%"}),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                           return info.param.name;
                         });

TEST_F(MarkerOverlayTest, DecodedMarkerShowsOnlyItsId) {
  marker_.corners[0] = cvPoint2D32f(60.4f, 80.6f);
  // A non-zero distance, so that its absence from the image comes from the state, which is left as
  // the constructor set it.
  marker_.relativeDist = 0.5;
  const cv::Mat drawn = GreyMask(Draw());

  cv::Mat expected(drawn.size(), CV_8UC3, cv::Scalar::all(0));
  cv::putText(expected, "6", cv::Point(60, 81), cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(kGrey), 1,
              cv::LINE_8);
  EXPECT_TRUE(SameMask(drawn, GreyMask(expected)));
}

}  // namespace
}  // namespace pemko
