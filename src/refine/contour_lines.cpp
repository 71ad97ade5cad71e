#include "refine/contour_lines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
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

// Of the points in each pixel-wide stretch along the edge, the outermost one (the first along
// the edge among equals), in order along the edge. A patch over part of the edge only takes
// black away, so its outline lies inside the edge's line, as do the neighbouring edges of a
// convex quad; what lies farthest out is the edge itself.
std::vector<EdgeSample> OutermostPerStretch(const std::vector<cv::Point2d>& near,
                                            const EdgeFrame& edge, double cornerClearance) {
  const std::size_t stretches = static_cast<std::size_t>(std::max(0.0, edge.length)) + 1;
  std::vector<EdgeSample> outermost(stretches);
  std::vector<bool> taken(stretches, false);
  for (const cv::Point2d& p : near) {
    EdgeSample sample;
    sample.t = edge.AlongOf(p);
    sample.s = edge.AcrossOf(p);
    if (!(sample.t > cornerClearance && sample.t < edge.length - cornerClearance)) continue;
    const std::size_t stretch = static_cast<std::size_t>(sample.t);
    EdgeSample& kept = outermost[stretch];
    if (!taken[stretch] || sample.s > kept.s || (sample.s == kept.s && sample.t < kept.t)) {
      kept = sample;
      taken[stretch] = true;
    }
  }
  std::size_t count = 0;
  for (std::size_t i = 0; i < stretches; ++i) {
    if (taken[i]) outermost[count++] = outermost[i];
  }
  outermost.resize(count);
  return outermost;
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
  // The fit groups neighbouring points, and the contour may start half way along the edge.
  std::vector<EdgeSample> points = OutermostPerStretch(near, edge, cornerClearance);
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
