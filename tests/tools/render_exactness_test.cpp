// The rendered black square lies exactly where the ground truth says: checked against an
// independent coverage formula for axis-aligned markers, and by locating every edge from the
// grey levels for markers in perspective.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "render/background.h"
#include "render/coverage.h"
#include "render/frame.h"
#include "render/marker_layout.h"
#include "render/projection.h"

namespace pemko::render {
namespace {

const Camera kCamera{320, 240, 0.86};
constexpr float kBackground = 128;

TEST(Coverage, PixelSquareIsCoveredByTheAreaInsideIt) {
  const Polygon square = {{0.25, -0.5}, {1.25, -0.5}, {1.25, 0.5}, {0.25, 0.5}};
  EXPECT_NEAR(PixelCoverage(square, 0, 0), 0.25, 1e-12);
  EXPECT_NEAR(PixelCoverage(square, 1, 0), 0.75, 1e-12);
  EXPECT_NEAR(PixelCoverage(square, 2, 0), 0.0, 1e-12);
  const Polygon triangle = {{-0.5, -0.5}, {0.5, -0.5}, {-0.5, 0.5}};
  EXPECT_NEAR(PixelCoverage(triangle, 0, 0), 0.5, 1e-12);
}

TEST(Coverage, LayerAddsEachPixelsCoveredArea) {
  // A slanted quad over many pixels: the coverage sums to its area, pixel by pixel it agrees
  // with clipping the quad to that pixel.
  const Polygon quad = {{3.3, 2.1}, {17.8, 4.6}, {15.2, 13.9}, {2.7, 11.4}};
  CoverageLayer layer(cv::Rect(0, 0, 24, 20));
  layer.AddConvex(quad, 1.0f);
  EXPECT_NEAR(cv::sum(layer.Coverage())[0], PolygonArea(quad), 1e-3);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 24; ++x) {
      EXPECT_NEAR(layer.Coverage()(y, x), PixelCoverage(quad, x, y), 1e-5) << x << "," << y;
    }
  }
}

TEST(Coverage, ShapesThatTileARegionAddUpToIt) {
  const Polygon whole = {{2.3, 1.7}, {11.6, 2.2}, {10.9, 9.4}, {1.8, 8.8}};
  const Polygon first = {whole[0], whole[1], whole[2]};
  const Polygon second = {whole[0], whole[2], whole[3]};
  CoverageLayer one(cv::Rect(0, 0, 14, 12)), two(cv::Rect(0, 0, 14, 12));
  one.AddConvex(whole, 200.0f);
  two.AddConvex(first, 200.0f);
  two.AddConvex(second, 200.0f);
  cv::Mat1f a(12, 14, 50.0f), b(12, 14, 50.0f);
  one.CompositeOnto(a);
  two.CompositeOnto(b);
  EXPECT_LT(cv::norm(a, b, cv::NORM_INF), 1e-3);
}

// Independent of the renderer: a pixel's share of an axis-aligned rectangle is the product of
// its overlaps along x and along y.
double Overlap(double a0, double a1, double b0, double b1) {
  return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

double RectCoverage(double x0, double y0, double x1, double y1, int x, int y) {
  return Overlap(x0, x1, x - 0.5, x + 0.5) * Overlap(y0, y1, y - 0.5, y + 0.5);
}

struct FacingCase {
  std::string name;
  cv::Point2d centre;
  double side;
  int id;
};

void PrintTo(const FacingCase& c, std::ostream* os) { *os << c.name; }

class FacingMarkerTest : public ::testing::TestWithParam<FacingCase> {};

TEST_P(FacingMarkerTest, MatchesTheSeparableCoverageOfItsCells) {
  const FacingCase& c = GetParam();
  const MarkerStyle style;
  Scene scene;
  scene.markers.push_back({c.id, FacingPose(kCamera, c.centre, c.side), {}});
  const cv::Mat linear =
      RenderLinear(kCamera, GreyBackground(kCamera.Size(), kBackground), scene, style);

  // The facing, upright marker: column u of the layout at x = left + u * cell, row v at
  // y = top + v * cell.
  const double cell = c.side / kMarkerCells;
  const double left = c.centre.x - c.side / 2, top = c.centre.y - c.side / 2;
  const double m = style.marginCells;
  auto cover = [&](double u0, double v0, double u1, double v1, int x, int y) {
    return RectCoverage(left + u0 * cell, top + v0 * cell, left + u1 * cell, top + v1 * cell, x,
                        y);
  };
  double worst = 0;
  for (int y = 0; y < kCamera.height; ++y) {
    for (int x = 0; x < kCamera.width; ++x) {
      const double printed = cover(-m, -m, 9 + m, 9 + m, x, y);
      const double black = cover(0, 0, 9, 9, x, y);
      const double code = cover(2, 2, 7, 7, x, y);
      double expected = kBackground * (1 - printed) + style.paper * (printed - black) +
                        style.ink * (black - code);
      for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 5; ++col) {
          const double share = cover(2 + col, 2 + row, 3 + col, 3 + row, x, y);
          expected += share * (CodeCellDark(c.id, row, col) ? style.ink : style.paper);
        }
      }
      const cv::Vec3f v = linear.at<cv::Vec3f>(y, x);
      for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(v[ch] - expected));
    }
  }
  EXPECT_LT(worst, 2e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, FacingMarkerTest,
    ::testing::Values(FacingCase{"Whole", {160, 120}, 90, 0},
                      FacingCase{"QuarterPixels", {150.25, 110.75}, 72.5, 3},
                      FacingCase{"OddFractions", {171.37, 129.91}, 63.3, 5},
                      FacingCase{"CellsBelowAPixel", {100.6, 80.2}, 7.3, 6},
                      FacingCase{"Large", {160.5, 119.5}, 150.2, 7}),
    [](const ::testing::TestParamInfo<FacingCase>& info) { return info.param.name; });

// Locating an edge from the grey levels. Across a box-filtered straight edge, the ink fractions
// of a strip of pixels from pure paper to pure ink add up to the area on the ink side, so the
// edge's offset within the strip comes out exactly, whatever the pixel grid.
struct Line {
  cv::Point2d point, direction;
};

Line FitEdge(const cv::Mat& frame, const std::array<cv::Point2d, 4>& corners, int k,
             const cv::Point2d& inside, const MarkerStyle& style, int halfStrip) {
  const cv::Point2d a = corners[k], b = corners[(k + 1) % 4];
  const bool alongX = std::abs(b.x - a.x) >= std::abs(b.y - a.y);
  // Work in (s, t): s along the edge's major axis, t across it.
  auto s = [&](const cv::Point2d& p) { return alongX ? p.x : p.y; };
  auto t = [&](const cv::Point2d& p) { return alongX ? p.y : p.x; };
  auto inkFraction = [&](int si, int ti) {
    const cv::Vec3f v = alongX ? frame.at<cv::Vec3f>(ti, si) : frame.at<cv::Vec3f>(si, ti);
    return (style.paper - v[1]) / (style.paper - style.ink);
  };
  const double slope = (t(b) - t(a)) / (s(b) - s(a));
  const bool inkAfter = t(inside) > t(a) + slope * (s(inside) - s(a));
  std::vector<cv::Point2d> samples;  // (s, t) of the edge
  const double s0 = std::min(s(a), s(b)), s1 = std::max(s(a), s(b));
  // The middle of the edge, away from the corners.
  for (int si = static_cast<int>(std::ceil(s0 + 0.25 * (s1 - s0)));
       si <= static_cast<int>(std::floor(s0 + 0.75 * (s1 - s0))); ++si) {
    const int mid = static_cast<int>(std::lround(t(a) + slope * (si - s(a))));
    double ink = 0;
    for (int ti = mid - halfStrip; ti <= mid + halfStrip; ++ti) ink += inkFraction(si, ti);
    const double edge = inkAfter ? mid + halfStrip + 0.5 - ink : mid - halfStrip - 0.5 + ink;
    samples.emplace_back(si, edge);
  }
  // Least squares t = p + q s.
  double n = 0, ss = 0, st = 0, sss = 0, sst = 0;
  for (const cv::Point2d& p : samples) {
    n += 1;
    ss += p.x;
    st += p.y;
    sss += p.x * p.x;
    sst += p.x * p.y;
  }
  const double q = (n * sst - ss * st) / (n * sss - ss * ss);
  const double p = (st - q * ss) / n;
  return alongX ? Line{{0, p}, {1, q}} : Line{{p, 0}, {q, 1}};
}

cv::Point2d Intersect(const Line& l, const Line& m) {
  const double det = l.direction.x * -m.direction.y + m.direction.x * l.direction.y;
  const cv::Point2d d = m.point - l.point;
  const double u = (d.x * -m.direction.y + m.direction.x * d.y) / det;
  return l.point + u * l.direction;
}

struct PerspectiveCase {
  std::string name;
  PoseLayout layout;
  double blur;
};

void PrintTo(const PerspectiveCase& c, std::ostream* os) { *os << c.name; }

class PerspectiveMarkerTest : public ::testing::TestWithParam<PerspectiveCase> {
 protected:
  // Corner k from the fitted lines of edges k - 1 and k; the largest miss against the truth.
  static double WorstCornerError(const cv::Mat& frame, const MarkerTruth& truth,
                                 const MarkerStyle& style) {
    const cv::Point2d inside = (truth.corners[0] + truth.corners[2]) * 0.5;
    std::array<Line, 4> edges;
    for (int k = 0; k < 4; ++k) edges[k] = FitEdge(frame, truth.corners, k, inside, style, 5);
    double worst = 0;
    for (int k = 0; k < 4; ++k) {
      const cv::Point2d corner = Intersect(edges[(k + 3) % 4], edges[k]);
      worst = std::max(worst, cv::norm(corner - truth.corners[k]));
    }
    return worst;
  }
};

TEST_P(PerspectiveMarkerTest, EdgesMeetAtTheTrueCorners) {
  const PerspectiveCase& c = GetParam();
  const MarkerStyle style;
  Scene scene;
  scene.markers.push_back({2, MakePose(kCamera, c.layout), {}});
  Degradations degradations;
  degradations.blurSigma = c.blur;
  const cv::Mat linear = RenderLinear(kCamera, GreyBackground(kCamera.Size(), kBackground),
                                      scene, style, degradations);
  const MarkerTruth truth = TruthOf(kCamera, scene.markers[0]);
  EXPECT_LT(WorstCornerError(linear, truth, style), 1e-4);

  // Rounded to 8 bits, as the library sees it.
  cv::Mat quantised;
  Quantise(linear).convertTo(quantised, CV_32F);
  EXPECT_LT(WorstCornerError(quantised, truth, style), 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Poses, PerspectiveMarkerTest,
    ::testing::Values(
        PerspectiveCase{"Facing", PoseLayout{{160.3, 119.6}, 150, 0, 0, 0}, 0},
        PerspectiveCase{"SlightRoll", PoseLayout{{158.7, 121.2}, 140, 0, 0, 7}, 0},
        PerspectiveCase{"TiltedBack", PoseLayout{{161.1, 118.4}, 160, 35, 0, 0}, 0},
        PerspectiveCase{"TiltedSideways", PoseLayout{{159.4, 120.9}, 150, 0, -30, 0}, 0},
        PerspectiveCase{"EverythingAtOnce", PoseLayout{{160.6, 119.2}, 150, 25, 20, 63}, 0},
        PerspectiveCase{"QuarterTurnTilted", PoseLayout{{160.2, 120.3}, 150, 30, 0, 90}, 0},
        PerspectiveCase{"Blurred", PoseLayout{{160.6, 119.2}, 150, 25, 20, 33}, 1.2}),
    [](const ::testing::TestParamInfo<PerspectiveCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pemko::render
