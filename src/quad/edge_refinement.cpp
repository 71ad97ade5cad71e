// Sub-pixel corners: every edge refitted to the contour points that back it (on a quad that the
// contour backs all round, once more to those of them that lie clear of the corners), and every
// corner moved to the intersection of its two edge lines.
#include <algorithm>
#include <vector>

#include "geometry/contour_points.h"
#include "geometry/line_fitting.h"
#include "pemko.h"
#include "quad/quad_access.h"

namespace pemko {
namespace {

using detail::ContourRun;

// The contour runs that back each edge: a partial edge only the pieces where the contour runs
// along it.
struct EdgeRuns {
  ContourRun runs[2];
  int count;
};

void RunsOfEdges(const Corner* c, QuadCategory category, EdgeRuns edges[4]) {
  edges[1] = {{{c[1].contourIndex, c[2].contourIndex}}, 1};
  edges[2] = {{{c[2].contourIndex, c[3].contourIndex}}, 1};
  switch (category) {
    case QUAD_ONE_PARTIAL_EDGE:
      edges[0] = {{{c[0].contourIndex, c[1].contourIndex}}, 1};
      edges[3] = {{{c[0].breakIndex, c[0].contourIndex}, {c[3].contourIndex, c[3].breakIndex}}, 2};
      break;
    case QUAD_TWO_PARTIAL_EDGES:
      // Corner 0 is no contour point: the first edge is backed from where its run begins.
      edges[0] = {{{c[0].breakIndex, c[1].contourIndex}}, 1};
      edges[3] = {{{c[3].contourIndex, c[3].breakIndex}}, 1};
      break;
    default:
      edges[0] = {{{c[0].contourIndex, c[1].contourIndex}}, 1};
      edges[3] = {{{c[3].contourIndex, c[0].contourIndex}}, 1};
      break;
  }
}

void FitEdgeLines(const detail::ContourPoints& points, const EdgeRuns edges[4],
                  float lines[4][4], std::vector<CvPoint2D32f>& fit) {
  for (int i = 0; i < 4; ++i) {
    const ContourRun* r = edges[i].runs;
    if (edges[i].count == 2) {
      detail::FitLineToTwoRuns(points, r[0].s, r[0].e, r[1].s, r[1].e, lines[i], fit);
    } else {
      detail::FitLineToRun(points, r[0].s, r[0].e, lines[i], fit);
    }
  }
}

// A corner's breakpoint need not be its contour point: the segment path cuts where the rounded
// corner of the binary outline starts, often a few points before the corner itself, so that an
// edge's run begins with the last points of the edge before it and ends short of its own far
// corner. Those points pull the fitted line round. Points this close (pixels) to a neighbouring
// edge's line belong to the corner and are left out of a second fit. Measured on rendered
// frames (markers of 20 to 300 px, clean, blurred and noisy), the segment path's corners and
// poses then match those of the polygon approximation from 1.5 px on; a wider margin leaves
// the poses as they are and moves the corners further inwards, a narrower one keeps some of the
// rounding. Quads with a partly hidden edge or corner keep their first fit: refitted, 85.0 %
// against 88.8 % of the markers with a hidden corner were found on pemko-compare's frames.
constexpr double kCornerMargin = 1.5;
// The second fit keeps at least this share of a run's points, and at least four, or the first
// fit stays.
constexpr int kMinKeptPoints = 4;
constexpr double kMinKeptShare = 0.5;

// Refits each edge to its points away from the first fit's neighbouring lines.
void RefitAwayFromCorners(const detail::ContourPoints& points, const EdgeRuns edges[4],
                          const float firstLines[4][4], float lines[4][4],
                          std::vector<CvPoint2D32f>& fit) {
  for (int i = 0; i < 4; ++i) {
    detail::FitLineAwayFromLines(points, edges[i].runs, edges[i].count, firstLines[(i + 3) % 4],
                                 firstLines[(i + 1) % 4], kCornerMargin,
                                 {kMinKeptPoints, kMinKeptShare}, lines[i], fit);
  }
}

}  // namespace

void Quad::RefineEdges() {
  detail::RefinementBuffers buffers;
  RefineEdges(buffers);
}

void Quad::RefineEdges(detail::RefinementBuffers& buffers) {
  const detail::ContourPoints points(contour, buffers.contourPoints);
  EdgeRuns edges[4];
  RunsOfEdges(corners, quality.category, edges);
  float firstLines[4][4];
  FitEdgeLines(points, edges, firstLines, buffers.fitPoints);
  float lines[4][4];
  std::copy(&firstLines[0][0], &firstLines[0][0] + 16, &lines[0][0]);
  if (quality.category == QUAD_COMPLETE) {
    RefitAwayFromCorners(points, edges, firstLines, lines, buffers.fitPoints);
  }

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
