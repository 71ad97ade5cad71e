// Sub-pixel corners: every edge refitted to the contour points that back it, every corner moved
// to the intersection of its two edge lines.
#include <vector>

#include "geometry/contour_points.h"
#include "geometry/line_fitting.h"
#include "pemko.h"
#include "quad/quad_access.h"

namespace pemko {
namespace {

// lines[i] is the edge from corner i to corner i + 1, fitted to the runs that back it: a partial
// edge only to the pieces where the contour runs along it.
void FitEdgeLines(const detail::ContourPoints& points, const Corner* c, QuadCategory category,
                  float lines[4][4], std::vector<CvPoint2D32f>& fit) {
  switch (category) {
    case QUAD_ONE_PARTIAL_EDGE:
      detail::FitLineToRun(points, c[0].contourIndex, c[1].contourIndex, lines[0], fit);
      detail::FitLineToTwoRuns(points, c[0].breakIndex, c[0].contourIndex, c[3].contourIndex,
                               c[3].breakIndex, lines[3], fit);
      break;
    case QUAD_TWO_PARTIAL_EDGES:
      // Corner 0 is no contour point: the first edge is backed from where its run begins.
      detail::FitLineToRun(points, c[0].breakIndex, c[1].contourIndex, lines[0], fit);
      detail::FitLineToRun(points, c[3].contourIndex, c[3].breakIndex, lines[3], fit);
      break;
    default:
      detail::FitLineToRun(points, c[0].contourIndex, c[1].contourIndex, lines[0], fit);
      detail::FitLineToRun(points, c[3].contourIndex, c[0].contourIndex, lines[3], fit);
      break;
  }
  detail::FitLineToRun(points, c[1].contourIndex, c[2].contourIndex, lines[1], fit);
  detail::FitLineToRun(points, c[2].contourIndex, c[3].contourIndex, lines[2], fit);
}

}  // namespace

void Quad::RefineEdges() {
  detail::RefinementBuffers buffers;
  RefineEdges(buffers);
}

void Quad::RefineEdges(detail::RefinementBuffers& buffers) {
  const detail::ContourPoints points(contour, buffers.contourPoints);
  float lines[4][4];
  FitEdgeLines(points, corners, quality.category, lines, buffers.fitPoints);

  // Corners 1, 2, 3, 0, each from the edge arriving at it and the edge leaving it; a corner
  // between parallel lines stays where it is.
  for (int k = 1; k <= 4; ++k) {
    const float* arriving = lines[k - 1];
    const float* leaving = lines[k % 4];
    cv::Point2f intersection;
    if (LineByVectorsIntersection(cv::Point2f(arriving[0], arriving[1]),
                                  cv::Point2f(arriving[2], arriving[3]),
                                  cv::Point2f(leaving[0], leaving[1]),
                                  cv::Point2f(leaving[2], leaving[3]), intersection)) {
      corners[k % 4].point = cvPoint2D32f(intersection.x, intersection.y);
    }
  }
}

void detail::QuadAccess::RefineEdges(Quad& quad, RefinementBuffers& buffers) {
  quad.RefineEdges(buffers);
}

}  // namespace pemko
