#include "refine/contour_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "refine/edge_line_fit.h"

namespace pemko::detail {
namespace {

// A few dozen points fix a line well; long edges are thinned to about this many.
constexpr int kMaxPointsPerEdge = 48;
constexpr int kMinPointsPerEdge = 5;
// The outline of the edge itself wanders about half a pixel either side of its line; points
// farther inside belong to what hides or bites into the edge.
constexpr double kInsideTolerance = 1;
constexpr int kEnvelopeRefits = 3;
constexpr double kAnyDistance = std::numeric_limits<double>::infinity();

// Every k-th point along the edge.
void Thin(std::vector<EdgeSample>& points) {
  const size_t step = (points.size() + kMaxPointsPerEdge - 1) / kMaxPointsPerEdge;
  if (step <= 1) return;
  size_t kept = 0;
  for (size_t i = 0; i < points.size(); i += step) points[kept++] = points[i];
  points.resize(kept);
}

// Of the points (in order along the edge) in each pixel-wide stretch, the outermost one. A patch
// over part of the edge only takes black away, so its outline lies inside the edge's line, as
// do the neighbouring edges of a convex quad; what lies farthest out is the edge itself.
void KeepOutermost(std::vector<EdgeSample>& points) {
  size_t kept = 0;
  for (size_t i = 0; i < points.size();) {
    const double stretch = std::floor(points[i].t);
    EdgeSample outermost = points[i];
    for (; i < points.size() && std::floor(points[i].t) == stretch; ++i) {
      if (points[i].s > outermost.s) outermost = points[i];
    }
    points[kept++] = outermost;
  }
  points.resize(kept);
}

// Least squares over the points no farther than kInsideTolerance inside `line`, refitted a few
// times: where the robust fit settled on the outline of a patch that hides half of the edge, the
// edge's own points lie outside that line and draw the fit out to them.
bool FitOuterEnvelope(const std::vector<EdgeSample>& points, int minPoints, EdgeLine& line) {
  for (int refit = 0; refit < kEnvelopeRefits; ++refit) {
    if (!LeastSquaresLine(points, line, kInsideTolerance, kAnyDistance, minPoints, line)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool RobustContourLine(const std::vector<cv::Point2d>& near, const EdgeFrame& edge,
                       double cornerClearance, std::vector<double>& scratch, EdgeLine& line) {
  std::vector<EdgeSample> points;
  for (const cv::Point2d& p : near) {
    EdgeSample sample;
    sample.t = edge.AlongOf(p);
    sample.s = edge.AcrossOf(p);
    if (sample.t > cornerClearance && sample.t < edge.length - cornerClearance) {
      points.push_back(sample);
    }
  }
  // The fit groups neighbouring points, and the contour may start half way along the edge.
  std::sort(points.begin(), points.end(),
            [](const EdgeSample& a, const EdgeSample& b) { return a.t < b.t; });
  KeepOutermost(points);
  Thin(points);
  const int minPoints = std::max(kMinPointsPerEdge, static_cast<int>(points.size()) / 3);
  EdgeLine fitted;
  if (!FitEdgeLine(points, minPoints, scratch, fitted) ||
      !FitOuterEnvelope(points, minPoints, fitted)) {
    return false;
  }
  line = fitted;
  return true;
}

}  // namespace pemko::detail
