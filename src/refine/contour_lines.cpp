#include "refine/contour_lines.h"

#include <algorithm>

#include "refine/edge_line_fit.h"

namespace pemko::detail {
namespace {

// A few dozen points fix a line well; long edges are thinned to about this many.
constexpr int kMaxPointsPerEdge = 48;
constexpr int kMinPointsPerEdge = 5;

// Every k-th point along the edge.
void Thin(std::vector<EdgeSample>& points) {
  const size_t step = (points.size() + kMaxPointsPerEdge - 1) / kMaxPointsPerEdge;
  if (step <= 1) return;
  size_t kept = 0;
  for (size_t i = 0; i < points.size(); i += step) points[kept++] = points[i];
  points.resize(kept);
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
  Thin(points);
  const int minPoints = std::max(kMinPointsPerEdge, static_cast<int>(points.size()) / 3);
  return FitEdgeLine(points, minPoints, scratch, line);
}

}  // namespace pemko::detail
