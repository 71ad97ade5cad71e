// The refinement stage on its own: sub-pixel transitions across exactly rendered edges, which
// stretches of an edge the contour backs, robust edge lines, and the corners of contour quads
// of rendered markers refined on the grey frame, against the renderer's exact truth.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "pemko.h"
#include "refine/corner_refinement.h"
#include "refine/edge_line_fit.h"
#include "refine/edge_support.h"
#include "refine/edge_transition.h"
#include "render/background.h"
#include "render/coverage.h"
#include "render/frame.h"
#include "render/marker_layout.h"
#include "render/pose.h"
#include "render/projection.h"
#include "render/scene_render.h"
#include "render/truth.h"
#include "render/random.h"
#include "support/detector_access.h"
#include "support/quad_threshold_guard.h"

namespace pemko::test {
namespace {

using detail::EdgeFrame;
using detail::EdgeLine;
using detail::EdgeSample;

// ---------------------------------------------------------------------------------------------
// Transitions across a straight edge whose pixels take their exact area coverage.

struct TransitionCase {
  std::string name;
  double angleDegrees;  // of the edge's normal against the image x axis
  double offset;        // of the edge from the frame's line, pixels along the normal
  bool darkInside;
  double blur;
};

void PrintTo(const TransitionCase& c, std::ostream* os) { *os << c.name; }

class TransitionTest : public ::testing::TestWithParam<TransitionCase> {};

// A half-plane edge through (32 + offset * n) with normal n, drawn by coverage: dark on the
// side against n when darkInside. One sample may miss by up to a tenth of a pixel, as the
// profile is interpolated between pixel centres while the pixels' ramp turns between them; the
// misses change sign with the edge's phase against the pixel grid and average out along an edge
// that is not aligned with it.
TEST_P(TransitionTest, MidpointLiesOnTheEdge) {
  const TransitionCase& c = GetParam();
  const double a = c.angleDegrees * CV_PI / 180;
  const cv::Point2d n(std::cos(a), std::sin(a));
  const cv::Point2d along(-n.y, n.x);
  const cv::Point2d centre(32, 32);
  const cv::Point2d onEdge = centre + c.offset * n;
  const render::Polygon inside = {onEdge - 100 * along, onEdge + 100 * along,
                                  onEdge + 100 * along - 100 * n, onEdge - 100 * along - 100 * n};
  const float dark = 20, light = 235;
  cv::Mat linear(64, 64, CV_32FC1, cv::Scalar(c.darkInside ? light : dark));
  render::CoverageLayer layer(cv::Rect(0, 0, 64, 64));
  layer.AddConvex(inside, c.darkInside ? dark : light);
  layer.CompositeOnto(linear);
  if (c.blur > 0) cv::GaussianBlur(linear, linear, cv::Size(), c.blur);
  cv::Mat grey;
  linear.convertTo(grey, CV_8U);
  CvMat header = cvMat(grey);

  EdgeFrame edge{centre - 10 * along, along, n, 20};
  for (double t = 2; t < 18; t += 1.5) {
    SCOPED_TRACE(t);
    EdgeSample sample;
    ASSERT_TRUE(detail::FindTransition(detail::GreySamples(&header), edge, t, 4, sample));
    EXPECT_NEAR(sample.s, c.offset, 0.1);
    EXPECT_NEAR(c.darkInside ? sample.inner : sample.outer, dark, c.blur > 0 ? 15 : 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, TransitionTest,
    ::testing::Values(TransitionCase{"AxisAlignedOnTheLine", 0, 0, true, 0},
                      TransitionCase{"AxisAlignedBetweenPixels", 0, 0.5, true, 0},
                      TransitionCase{"AxisAlignedOutwards", 90, 0.8, true, 0},
                      TransitionCase{"AxisAlignedInwards", 180, -1.3, true, 0},
                      TransitionCase{"Oblique", 23, 0.37, true, 0},
                      TransitionCase{"Diagonal", 45, -0.6, true, 0},
                      TransitionCase{"LightInside", 67, 0.6, false, 0},
                      TransitionCase{"Blurred", 31, 0.7, true, 1.5},
                      TransitionCase{"BlurredLightInside", 301, -0.9, false, 1.5}),
    [](const ::testing::TestParamInfo<TransitionCase>& info) { return info.param.name; });

TEST(TransitionTest, NoMidpointWithinReachOrOffTheImage) {
  cv::Mat grey(40, 40, CV_8UC1, cv::Scalar(128));
  CvMat header = cvMat(grey);
  EdgeSample sample;
  const EdgeFrame flat{{10, 20}, {1, 0}, {0, -1}, 20};
  EXPECT_FALSE(detail::FindTransition(detail::GreySamples(&header), flat, 10, 3, sample));
  const EdgeFrame atBorder{{10, 1}, {1, 0}, {0, -1}, 20};
  EXPECT_FALSE(detail::FindTransition(detail::GreySamples(&header), atBorder, 10, 3, sample));
}

// ---------------------------------------------------------------------------------------------
// Support: the stretches of an edge that contour points run along.

struct SupportCase {
  std::string name;
  std::vector<std::pair<int, int>> runs;  // [from, to) of t where contour points lie on the line
  std::vector<std::pair<int, int>> backed;  // expected flags set, [from, to)
};

void PrintTo(const SupportCase& c, std::ostream* os) { *os << c.name; }

class SupportTest : public ::testing::TestWithParam<SupportCase> {};

TEST_P(SupportTest, BackedStretchesKeepClearOfBreaks) {
  const SupportCase& c = GetParam();
  const EdgeFrame edge{{0, 0}, {1, 0}, {0, -1}, 40};
  std::vector<cv::Point2d> near;
  for (const auto& [from, to] : c.runs) {
    for (int t = from; t < to; ++t) near.emplace_back(t + 0.5, 0.4);
  }
  near.emplace_back(20.5, 3);  // a point farther from the line than the tolerance
  detail::EdgeSupport support;
  detail::ContourSupport(near, edge, 1.5, 2, support);
  ASSERT_EQ(support.size(), 40u);
  std::vector<std::uint8_t> expected(40, 0);
  for (const auto& [from, to] : c.backed) std::fill(expected.begin() + from, expected.begin() + to, 1);
  EXPECT_EQ(support, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SupportTest,
    ::testing::Values(SupportCase{"Whole", {{0, 40}}, {{0, 40}}},
                      SupportCase{"SmallGapsClosed", {{0, 12}, {14, 25}, {26, 40}}, {{0, 40}}},
                      SupportCase{"HiddenMiddle", {{0, 14}, {26, 40}}, {{0, 12}, {28, 40}}},
                      SupportCase{"RebuiltCorner", {{9, 40}}, {{11, 40}}},
                      SupportCase{"LoneCrossing", {{0, 10}, {20, 21}, {30, 40}},
                                  {{0, 8}, {32, 40}}},
                      SupportCase{"None", {}, {}}),
    [](const ::testing::TestParamInfo<SupportCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Robust edge lines: samples on a line, a stretch of them displaced as a glare would displace it.

struct LineCase {
  std::string name;
  double outlierFrom;  // share of the edge where the displaced stretch starts
  double outlierShare;
  double displacement;  // pixels, across the edge
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class EdgeLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(EdgeLineTest, DisplacedStretchIsLeftOut) {
  const LineCase& c = GetParam();
  const EdgeLine truth{0.62, -0.004};
  render::Random random(5);
  std::vector<EdgeSample> samples;
  constexpr int kSamples = 40;
  for (int i = 0; i < kSamples; ++i) {
    EdgeSample s;
    s.t = 3 + 2.0 * i;
    s.s = truth.AcrossAt(s.t) + random.Uniform(-0.05, 0.05);
    const double share = static_cast<double>(i) / kSamples;
    if (share >= c.outlierFrom && share < c.outlierFrom + c.outlierShare) s.s += c.displacement;
    samples.push_back(s);
  }
  std::vector<double> scratch;
  EdgeLine fitted;
  ASSERT_TRUE(detail::FitEdgeLine(samples, 10, scratch, fitted));
  for (double t : {0.0, 40.0, 80.0}) EXPECT_NEAR(fitted.AcrossAt(t), truth.AcrossAt(t), 0.03);
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, EdgeLineTest,
    ::testing::Values(LineCase{"Clean", 0, 0, 0}, LineCase{"BiteInTheMiddle", 0.3, 0.35, -3},
                      LineCase{"BiteAtTheStart", 0, 0.4, -2}, LineCase{"BiteAtTheEnd", 0.6, 0.4, -5},
                      LineCase{"ShallowBite", 0.4, 0.3, -0.8},
                      LineCase{"OutwardStretch", 0.1, 0.3, 1.5}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(EdgeLineTest, TooFewSamplesOrTooLittleContrastGiveNoLine) {
  std::vector<double> scratch;
  EdgeLine line;
  std::vector<EdgeSample> two(2);
  EXPECT_FALSE(detail::FitEdgeLine(two, 2, scratch, line));
  std::vector<EdgeSample> faint(10);
  for (EdgeSample& s : faint) s.outer = 5;
  EXPECT_FALSE(detail::KeepSamplesOfTypicalLevels(faint, 4, scratch));
}

TEST(EdgeLineTest, SamplesOfUntypicalLevelsAreDropped) {
  std::vector<EdgeSample> samples(20);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i].t = static_cast<double>(i);
    samples[i].inner = i >= 8 && i < 12 ? 200 : 20;  // a glare over the dark border
    samples[i].outer = i == 15 ? 120 : 235;           // a shadow over the white margin
  }
  std::vector<double> scratch;
  ASSERT_TRUE(detail::KeepSamplesOfTypicalLevels(samples, 4, scratch));
  EXPECT_EQ(samples.size(), 15u);
  for (const EdgeSample& s : samples) EXPECT_TRUE(s.t < 8 || (s.t >= 12 && s.t != 15));
}

// ---------------------------------------------------------------------------------------------
// Corners of the contour quads of rendered markers, refined on the grey frame.

struct MarkerCase {
  std::string name;
  double side;
  double roll;
  double tiltBack;
  double tiltSide;
  double blur;
  double noise;
  std::vector<render::Patch> patches;
  double maxError;  // pixels, per corner
};

void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class MarkerCornersTest : public QuadThresholdGuard,
                          public ::testing::WithParamInterface<MarkerCase> {};

double Distance(const CvPoint2D32f& a, const cv::Point2d& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// The quad of the frame whose corners lie nearest to `truth` (in any cyclic order), and that
// distance's largest corner error; the quads' corners turn clockwise, as the truth's do.
const Quad* NearestQuad(const CvSeq* quads, const std::array<cv::Point2d, 4>& truth,
                        int& shift) {
  const Quad* best = nullptr;
  double bestError = 1e9;
  for (int i = 0; i < quads->total; ++i) {
    const Quad* quad = reinterpret_cast<const Quad*>(cvGetSeqElem(quads, i));
    for (int r = 0; r < 4; ++r) {
      double worst = 0;
      for (int k = 0; k < 4; ++k) {
        worst = std::max(worst, Distance(quad->GetCorner((k + r) % 4)->point, truth[k]));
      }
      if (worst < bestError) {
        bestError = worst;
        best = quad;
        shift = r;
      }
    }
  }
  return best;
}

// Refines the corners of the frame's contour quad nearest to `truth`, found on the given path,
// and checks each against the truth; only the points move.
void ExpectRefinedCornersNear(const cv::Mat& image, const std::array<cv::Point2d, 4>& truth,
                              bool useSegments, double maxError) {
  IplImage header = cvIplImage(image);
  // A detector of the image's size with the test's quad thresholds, a segment deviation of
  // 8 pixels and short segments below 16.
  Detector detector;
  detector.SetResolutionAndLimits(image.cols, image.rows, 0.86, Quad::minQuadArea,
                                  Quad::minQuadEdgeLength, 8, 16);
  const CvSeq* quads = detail::QuadsInImage(detector, &header, useSegments);
  int shift = 0;
  const Quad* quad = NearestQuad(quads, truth, shift);
  ASSERT_NE(quad, nullptr);
  Quad refined = *quad;
  refined.RefineCornersOnImage(detail::Internals(detector).grayImage);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_LE(Distance(refined.GetCorner((k + shift) % 4)->point, truth[k]), maxError)
        << "unrefined: " << Distance(quad->GetCorner((k + shift) % 4)->point, truth[k]);
    EXPECT_EQ(refined.GetCorner(k)->contourIndex, quad->GetCorner(k)->contourIndex);
  }
  EXPECT_EQ(refined.GetQuality()->supportedPerimeter, quad->GetQuality()->supportedPerimeter);
}

TEST_P(MarkerCornersTest, RefinedCornersLieOnTheTrueOnes) {
  const MarkerCase& c = GetParam();
  Quad::minQuadArea = 100;
  Quad::minQuadEdgeLength = 5;
  const render::Camera camera{640, 480, 0.86};
  render::PoseLayout layout{{320, 240}, c.side, c.tiltBack, c.tiltSide, c.roll};
  render::Scene scene;
  scene.markers.push_back({3, render::MakePose(camera, layout), c.patches});
  render::Degradations degradations;
  degradations.blurSigma = c.blur;
  degradations.noiseSigma = c.noise;
  const render::Frame frame = render::RenderFrame(
      camera, render::GreyBackground(camera.Size(), 128), scene, {}, degradations);
  for (bool useSegments : {false, true}) {
    SCOPED_TRACE(useSegments ? "segments" : "approximation");
    if (!useSegments && !c.patches.empty() && c.patches[0].kind != render::PatchKind::Highlight) {
      continue;  // only the segment path finds partly hidden outlines
    }
    ExpectRefinedCornersNear(frame.image, frame.truth.markers[0].corners, useSegments,
                             c.maxError);
  }
}

using render::Patch;
using render::PatchKind;

INSTANTIATE_TEST_SUITE_P(
    Markers, MarkerCornersTest,
    ::testing::Values(
        // Edges along the pixel grid: every sample sees the same sub-pixel phase.
        MarkerCase{"FacingAxisAligned", 120, 0, 0, 0, 0, 0, {}, 0.05},
        MarkerCase{"FacingRolled", 150, 27, 0, 0, 0, 0, {}, 0.05},
        MarkerCase{"TiltedBack", 160, -50, 40, 10, 0, 0, {}, 0.08},
        MarkerCase{"TiltedSideways", 140, 100, 5, 45, 0, 0, {}, 0.08},
        MarkerCase{"Small", 24, 15, 20, 0, 0, 0, {}, 0.25},
        MarkerCase{"Blurred", 130, 33, 20, 0, 1.5, 0, {}, 0.1},
        MarkerCase{"Noisy", 130, -70, 25, -10, 0, 8, {}, 0.15},
        MarkerCase{"EdgeHidden", 150, 12, 15, 0, 0, 0, {{PatchKind::Edge, 1, 0.4}}, 0.12},
        MarkerCase{"CornerHidden", 90, 12, 15, 0, 0, 0, {{PatchKind::Corner, 2, 0.2}}, 0.3},
        MarkerCase{"HighlightOnEdge0", 150, 20, 20, 0, 0, 0, {{PatchKind::Highlight, 0, 0.35}},
                   0.1},
        MarkerCase{"HighlightOnEdge3", 100, -40, 0, 20, 0, 0, {{PatchKind::Highlight, 3, 0.45}},
                   0.1},
        MarkerCase{"BlurredHighlight", 120, 65, 30, 0, 1.0, 3, {{PatchKind::Highlight, 2, 0.3}},
                   0.15}),
    [](const ::testing::TestParamInfo<MarkerCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Small markers, steeply tilted, with a patch that hides the middle of one edge but reaches less
// than a cell into the border: the patch's inner outline runs parallel to the edge, close inside
// it, and the segment path may lay the edge's line along it. The refinement finds the edge on
// the stretches either side of the patch.

struct ShallowPatchCase {
  std::string name;
  double side;
  double roll;
  double tiltBack;
  double tiltSide;
  int edge;  // the hidden edge, from corner `edge` to the next
};

void PrintTo(const ShallowPatchCase& c, std::ostream* os) { *os << c.name; }

class ShallowPatchTest : public QuadThresholdGuard,
                         public ::testing::WithParamInterface<ShallowPatchCase> {};

// The middle 40 % of edge k, from the margin's outer border to 0.9 cells into the black square.
render::CellRect ShallowEdgePatch(int k) {
  constexpr double kDepth = 0.9;
  constexpr double kHalf = 0.2 * render::kMarkerCells;
  const double margin = render::kDefaultMarginCells;
  const double middle = render::kMarkerCells / 2.0;
  const cv::Point2d a = render::CornerCell(k);
  const cv::Point2d b = render::CornerCell((k + 1) % 4);
  if (a.x == b.x) {
    const double in = a.x < middle ? 1.0 : -1.0;
    return {std::min(a.x - in * margin, a.x + in * kDepth), middle - kHalf,
            std::max(a.x - in * margin, a.x + in * kDepth), middle + kHalf};
  }
  const double in = a.y < middle ? 1.0 : -1.0;
  return {middle - kHalf, std::min(a.y - in * margin, a.y + in * kDepth), middle + kHalf,
          std::max(a.y - in * margin, a.y + in * kDepth)};
}

TEST_P(ShallowPatchTest, RefinedCornersLieOnTheTrueOnes) {
  const ShallowPatchCase& c = GetParam();
  Quad::minQuadArea = 100;
  Quad::minQuadEdgeLength = 5;
  const render::Camera camera{640, 480, 0.86};
  const render::PlacedMarker marker{
      3, render::MakePose(camera, {{320, 240}, c.side, c.tiltBack, c.tiltSide, c.roll}), {}};
  const render::MarkerStyle style;
  cv::Mat linear = render::GreyBackground(camera.Size(), 128);
  ASSERT_TRUE(render::DrawPrint(linear, camera, marker.pose, style,
                                render::MarkerRegions(marker.id, style.marginCells),
                                {{ShallowEdgePatch(c.edge)}}));
  ExpectRefinedCornersNear(render::Quantise(linear), render::TruthOf(camera, marker).corners,
                           true, 0.3);
}

INSTANTIATE_TEST_SUITE_P(
    Markers, ShallowPatchTest,
    ::testing::Values(ShallowPatchCase{"FacingEdge0", 60, 10, 0, 0, 0},
                      ShallowPatchCase{"TiltedBackEdge1", 55, 25, 55, 0, 1},
                      ShallowPatchCase{"TiltedBackEdge2", 55, -30, 55, 10, 2},
                      ShallowPatchCase{"TiltedSidewaysEdge3", 55, 70, 5, 55, 3},
                      ShallowPatchCase{"TiltedSidewaysEdge0", 50, -80, 10, 58, 0},
                      ShallowPatchCase{"SteepEdge1", 60, 140, 40, 40, 1},
                      ShallowPatchCase{"SteepEdge2", 50, -150, 45, -35, 2},
                      ShallowPatchCase{"LargerEdge3", 80, 35, 50, 20, 3}),
    [](const ::testing::TestParamInfo<ShallowPatchCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pemko::test
