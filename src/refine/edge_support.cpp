#include "refine/edge_support.h"

#include <algorithm>
#include <cmath>

#include "geometry/contour_points.h"

namespace pemko::detail {
namespace {

// Consecutive contour points lie at most a diagonal step apart, so a stretch the contour runs
// along has no gap wider than this; wider gaps are where it left the edge.
constexpr int kLargestClosedGap = 2;

void MarkNearPoints(const std::vector<cv::Point2d>& near, const EdgeFrame& edge,
                    double tolerance, EdgeSupport& support) {
  const double bins = static_cast<double>(support.size());
  for (const cv::Point2d& p : near) {
    if (std::fabs(edge.AcrossOf(p)) > tolerance) continue;
    const double t = edge.AlongOf(p);
    if (t >= 0 && t < bins) support[static_cast<size_t>(t)] = 1;
  }
}

void CloseSmallGaps(EdgeSupport& support) {
  const int bins = static_cast<int>(support.size());
  int lastMarked = -1;
  for (int i = 0; i < bins; ++i) {
    if (!support[i]) continue;
    if (lastMarked >= 0 && i - lastMarked - 1 <= kLargestClosedGap) {
      std::fill(support.begin() + lastMarked + 1, support.begin() + i, 1);
    }
    lastMarked = i;
  }
}

// Drops `clearance` flags either side of each border between a backed and an unbacked stretch;
// the two ends of the edge are corners, which the sampling keeps clear of on its own.
void KeepClearOfBreaks(EdgeSupport& support, int clearance) {
  const int bins = static_cast<int>(support.size());
  std::vector<int> breaks;
  for (int i = 1; i < bins; ++i) {
    if (support[i] != support[i - 1]) breaks.push_back(i);
  }
  for (int i : breaks) {
    std::fill(support.begin() + std::max(0, i - clearance),
              support.begin() + std::min(bins, i + clearance), 0);
  }
}

}  // namespace

void CollectContourNearEdges(const CvSeq* contour, const EdgeFrame edges[4], double reach,
                             std::vector<cv::Point2d> near[4]) {
  std::vector<CvPoint> scratch;
  const ContourPoints points(contour, scratch);
  for (int k = 0; k < 4; ++k) near[k].clear();
  for (int i = 0; i < points.size(); ++i) {
    const cv::Point2d p(points[i].x, points[i].y);
    for (int k = 0; k < 4; ++k) {
      const EdgeFrame& edge = edges[k];
      if (std::fabs(edge.AcrossOf(p)) >= reach) continue;
      const double t = edge.AlongOf(p);
      if (t >= 0 && t <= edge.length) near[k].push_back(p);
    }
  }
}

void ContourSupport(const std::vector<cv::Point2d>& near, const EdgeFrame& edge, double tolerance,
                    int clearance, EdgeSupport& support) {
  support.assign(static_cast<size_t>(std::ceil(edge.length)), 0);
  MarkNearPoints(near, edge, tolerance, support);
  CloseSmallGaps(support);
  KeepClearOfBreaks(support, clearance);
}

}  // namespace pemko::detail
