// Degradations and hidden parts do what they say: noise of the stated sigma, a gradient of the
// stated strength, patches that hide the stated stretch of the outline and nothing of the code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "render/background.h"
#include "render/degradations.h"
#include "render/frame.h"
#include "render/patch.h"
#include "render/projection.h"

namespace pemko::render {
namespace {

const Camera kCamera{320, 240, 0.86};

class NoiseTest : public ::testing::TestWithParam<double> {};

TEST_P(NoiseTest, HasTheStatedSigmaTheSameOnEveryChannel) {
  const double sigma = GetParam();
  const cv::Mat clean = GreyBackground(kCamera.Size(), 128);
  cv::Mat noisy = clean.clone();
  ApplyNoise(noisy, sigma, 42);
  std::vector<cv::Mat> channels;
  cv::split(noisy - clean, channels);
  cv::Scalar mean, deviation;
  cv::meanStdDev(channels[0], mean, deviation);
  // 76800 samples: the estimate of sigma is good to about 0.3 %.
  EXPECT_NEAR(deviation[0], sigma, 0.015 * sigma);
  EXPECT_NEAR(mean[0], 0, 0.02 * sigma);
  EXPECT_EQ(cv::norm(channels[0], channels[1], cv::NORM_INF), 0);
  EXPECT_EQ(cv::norm(channels[0], channels[2], cv::NORM_INF), 0);
}

INSTANTIATE_TEST_SUITE_P(Sigmas, NoiseTest, ::testing::Values(1.0, 5.0, 20.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return "Sigma" + std::to_string(static_cast<int>(info.param));
                         });

TEST(Noise, SameSeedSameNoiseOtherSeedOtherNoise) {
  const cv::Mat clean = GreyBackground(kCamera.Size(), 128);
  cv::Mat a = clean.clone(), b = clean.clone(), c = clean.clone();
  ApplyNoise(a, 4, 7);
  ApplyNoise(b, 4, 7);
  ApplyNoise(c, 4, 8);
  EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0);
  EXPECT_GT(cv::norm(a, c, cv::NORM_INF), 1);
}

TEST(Noise, ZeroSigmaLeavesTheFrameAlone) {
  const cv::Mat clean = GreyBackground(kCamera.Size(), 99);
  cv::Mat frame = clean.clone();
  ApplyNoise(frame, 0, 7);
  EXPECT_EQ(cv::norm(frame, clean, cv::NORM_INF), 0);
}

struct GradientCase {
  std::string name;
  double angle;
  cv::Point darker, brighter;  // the two ends of the ramp
};

void PrintTo(const GradientCase& c, std::ostream* os) { *os << c.name; }

class GradientTest : public ::testing::TestWithParam<GradientCase> {};

TEST_P(GradientTest, RunsFromOneMinusToOnePlusStrengthAcrossTheFrame) {
  const GradientCase& c = GetParam();
  cv::Mat frame = GreyBackground(kCamera.Size(), 100);
  ApplyGradient(frame, 0.3, c.angle);
  EXPECT_NEAR(frame.at<cv::Vec3f>(c.darker)[0], 70, 1e-3);
  EXPECT_NEAR(frame.at<cv::Vec3f>(c.brighter)[2], 130, 1e-3);
  // Linear: halfway between the two ends the gain is 1.
  const cv::Point2d middle = (cv::Point2d(c.darker) + cv::Point2d(c.brighter)) * 0.5;
  const cv::Point2d step = (cv::Point2d(c.brighter) - cv::Point2d(c.darker)) * 0.25;
  const float quarter = frame.at<cv::Vec3f>(cv::Point(middle - step))[1];
  const float threeQuarters = frame.at<cv::Vec3f>(cv::Point(middle + step))[1];
  EXPECT_NEAR(quarter + threeQuarters, 200, 0.5);
  EXPECT_NEAR(threeQuarters - quarter, 30, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, GradientTest,
    ::testing::Values(GradientCase{"Rightwards", 0, {0, 120}, {319, 120}},
                      GradientCase{"Downwards", 90, {160, 0}, {160, 239}},
                      GradientCase{"Leftwards", 180, {319, 7}, {0, 7}},
                      GradientCase{"Diagonal", 45, {0, 0}, {319, 239}}),
    [](const ::testing::TestParamInfo<GradientCase>& info) { return info.param.name; });

TEST(Blur, KeepsTheMeanAndSoftensEdges) {
  Scene scene;
  scene.markers.push_back({1, FacingPose(kCamera, {160.3, 120.2}, 120), {}});
  const cv::Mat background = GreyBackground(kCamera.Size(), 128);
  const cv::Mat sharp = RenderLinear(kCamera, background, scene);
  Degradations d;
  d.blurSigma = 1.5;
  const cv::Mat blurred = RenderLinear(kCamera, background, scene, {}, d);
  EXPECT_NEAR(cv::mean(blurred)[0], cv::mean(sharp)[0], 1e-3);
  cv::Mat dxSharp, dxBlurred;
  cv::Sobel(sharp, dxSharp, CV_32F, 1, 0);
  cv::Sobel(blurred, dxBlurred, CV_32F, 1, 0);
  EXPECT_LT(cv::norm(dxBlurred, cv::NORM_INF), 0.5 * cv::norm(dxSharp, cv::NORM_INF));
}

// Patches on a facing marker, side 180 px: 20 px cells, corners of the truth known exactly.
class PatchFixture {
 public:
  explicit PatchFixture(double roll, std::vector<Patch> patches) {
    PoseLayout layout;
    layout.centre = {160, 120};
    layout.side = 180;
    layout.roll = roll;
    const Pose pose = MakePose(kCamera, layout);
    Scene bare, hidden;
    bare.markers.push_back({4, pose, {}});
    hidden.markers.push_back({4, pose, std::move(patches)});
    const cv::Mat background = GreyBackground(kCamera.Size(), 128);
    plain_ = RenderLinear(kCamera, background, bare, style_);
    patched_ = RenderLinear(kCamera, background, hidden, style_);
    corners_ = TruthOf(kCamera, hidden.markers[0]).corners;
  }

  // A point of edge k at fraction t from corner k, moved `inwards` cells towards the centre
  // (negative: out over the margin).
  cv::Point2d OnEdge(int k, double t, double inwards) const {
    const cv::Point2d a = corners_[k], b = corners_[(k + 1) % 4];
    const cv::Point2d centre = (corners_[0] + corners_[2]) * 0.5;
    const cv::Point2d along = a + t * (b - a);
    const cv::Point2d middle = (a + b) * 0.5;
    const cv::Point2d normal = (centre - middle) / cv::norm(centre - middle);
    return along + normal * (inwards * 20);
  }

  float Patched(const cv::Point2d& p) const { return patched_.at<cv::Vec3f>(Pixel(p))[0]; }
  const cv::Mat& Plain() const { return plain_; }
  const cv::Mat& WithPatches() const { return patched_; }
  const MarkerStyle& Style() const { return style_; }
  // The code cells: 5 x 5 cells in the middle.
  cv::Rect CodeArea() const { return {160 - 50 + 1, 120 - 50 + 1, 98, 98}; }

 private:
  static cv::Point Pixel(const cv::Point2d& p) { return {cvRound(p.x), cvRound(p.y)}; }

  MarkerStyle style_;
  cv::Mat plain_, patched_;
  std::array<cv::Point2d, 4> corners_;
};

class EdgePatchTest : public ::testing::TestWithParam<std::tuple<int, double, double>> {};

TEST_P(EdgePatchTest, HidesTheMiddleStretchOfOneEdgeAndNothingElse) {
  const auto [k, fraction, roll] = GetParam();
  const PatchFixture f(roll, {{PatchKind::Edge, k, fraction}});
  const float paper = f.Style().paper, ink = f.Style().ink;
  for (int edge = 0; edge < 4; ++edge) {
    for (double t = 0.05; t < 0.951; t += 0.01) {
      SCOPED_TRACE("edge " + std::to_string(edge) + " at " + std::to_string(t));
      const double fromMiddle = std::abs(t - 0.5) * 180;  // pixels along the edge
      const double hiddenHalf = fraction * 90;
      // On edge k the ring, one cell in, and its inner side just short of the code. On the
      // other edges only the outer half cell: a long patch reaches into the ring of the edges
      // next to it, but not out to their outlines.
      const std::vector<double> depths =
          edge == k ? std::vector<double>{1.0, 1.9} : std::vector<double>{0.25};
      for (double depth : depths) {
        const float v = f.Patched(f.OnEdge(edge, t, depth));
        if (edge != k || fromMiddle > hiddenHalf + 1) {
          EXPECT_EQ(v, ink);
        }
        if (edge == k && fromMiddle < hiddenHalf - 1) {
          EXPECT_EQ(v, paper);
        }
      }
      // The margin stays paper-white everywhere.
      EXPECT_EQ(f.Patched(f.OnEdge(edge, t, -1)), paper);
    }
  }
  EXPECT_EQ(cv::norm(f.Plain()(f.CodeArea()), f.WithPatches()(f.CodeArea()), cv::NORM_INF), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EdgesFractionsTurns, EdgePatchTest,
    ::testing::Combine(::testing::Range(0, 4), ::testing::Values(0.2, 0.4, 0.7),
                       ::testing::Values(0.0, 90.0)),
    [](const ::testing::TestParamInfo<std::tuple<int, double, double>>& info) {
      return "Edge" + std::to_string(std::get<0>(info.param)) + "Percent" +
             std::to_string(static_cast<int>(std::get<1>(info.param) * 100)) + "Roll" +
             std::to_string(static_cast<int>(std::get<2>(info.param)));
    });

class CornerPatchTest : public ::testing::TestWithParam<std::tuple<int, double>> {};

TEST_P(CornerPatchTest, HidesOneCornerAndShortStretchesOfItsEdges) {
  const auto [k, fraction] = GetParam();
  const PatchFixture f(180, {{PatchKind::Corner, k, fraction}});
  const float paper = f.Style().paper, ink = f.Style().ink;
  const double hidden = fraction * 180;  // pixels along each edge from the corner
  // The patch reaches as far inwards as along the edges, at most over the two-cell ring.
  const double depth = std::min(hidden / 20, 2.0) / 2;
  for (int corner = 0; corner < 4; ++corner) {
    SCOPED_TRACE("corner " + std::to_string(corner));
    // Along the edge leaving the corner (t from 0) and the edge arriving at it (t from 1).
    for (double d = 3; d < 80; d += 2) {
      for (const cv::Point2d& p :
           {f.OnEdge(corner, d / 180, depth), f.OnEdge((corner + 3) % 4, 1 - d / 180, depth)}) {
        const float v = f.Patched(p);
        if (corner != k || d > hidden + 1) {
          EXPECT_EQ(v, ink) << d;
        }
        if (corner == k && d < hidden - 1) {
          EXPECT_EQ(v, paper) << d;
        }
      }
    }
  }
  EXPECT_EQ(cv::norm(f.Plain()(f.CodeArea()), f.WithPatches()(f.CodeArea()), cv::NORM_INF), 0);
}

INSTANTIATE_TEST_SUITE_P(
    CornersFractions, CornerPatchTest,
    ::testing::Combine(::testing::Range(0, 4), ::testing::Values(0.1, 0.3)),
    [](const ::testing::TestParamInfo<std::tuple<int, double>>& info) {
      return "Corner" + std::to_string(std::get<0>(info.param)) + "Percent" +
             std::to_string(static_cast<int>(std::get<1>(info.param) * 100));
    });

class HighlightPatchTest : public ::testing::TestWithParam<int> {};

// The glare is an ellipse over the middle of edge k, one cell deep either side of the outline:
// clipped white there, the print untouched elsewhere.
TEST_P(HighlightPatchTest, SaturatesTheMiddleOfOneEdgeHalfWayIntoTheRing) {
  const int k = GetParam();
  const PatchFixture f(30, {{PatchKind::Highlight, k, 0.4}});
  const float ink = f.Style().ink, paper = f.Style().paper;
  for (int edge = 0; edge < 4; ++edge) {
    SCOPED_TRACE("edge " + std::to_string(edge));
    for (double t : {0.45, 0.5, 0.55}) {
      if (edge == k) {
        EXPECT_GT(f.Patched(f.OnEdge(edge, t, 0.5)), 255);
        EXPECT_GT(f.Patched(f.OnEdge(edge, t, -0.5)), 255);
      } else {
        EXPECT_EQ(f.Patched(f.OnEdge(edge, t, 0.5)), ink);
      }
      // Beyond the ellipse's depth the ring keeps its ink.
      EXPECT_EQ(f.Patched(f.OnEdge(edge, t, 1.5)), ink);
    }
    // The ends of the edge, past the glare's length.
    for (double t : {0.15, 0.85}) EXPECT_EQ(f.Patched(f.OnEdge(edge, t, 0.5)), ink);
    EXPECT_EQ(f.Patched(f.OnEdge(edge, 0.15, -0.5)), paper);
  }
  EXPECT_EQ(cv::norm(f.Plain()(f.CodeArea()), f.WithPatches()(f.CodeArea()), cv::NORM_INF), 0);
  EXPECT_TRUE(PatchRects({PatchKind::Highlight, k, 0.4}, 2).empty());
}

INSTANTIATE_TEST_SUITE_P(Edges, HighlightPatchTest, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Edge" + std::to_string(info.param);
                         });

TEST(PatchRects, CornerPatchLongerThanTheRingIsAnLOfDisjointRectangles) {
  const std::vector<CellRect> rects = PatchRects({PatchKind::Corner, 0, 0.5}, 2);
  ASSERT_EQ(rects.size(), 3u);
  double area = 0;
  for (const CellRect& r : rects) area += (r.col1 - r.col0) * (r.row1 - r.row0);
  // The 4 x 4 corner square (2 margin + 2 ring cells) and two 2.5 x 4 strips along the edges.
  EXPECT_NEAR(area, 4 * 4 + 2 * (4.5 - 2) * 4, 1e-12);
}

TEST(PatchRects, NothingToHideForAZeroFraction) {
  EXPECT_TRUE(PatchRects({PatchKind::Edge, 2, 0}, 2).empty());
  EXPECT_TRUE(PatchRects({PatchKind::Corner, 1, 0}, 2).empty());
}

}  // namespace
}  // namespace pemko::render
