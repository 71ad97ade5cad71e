// Douglas-Peucker approximation of a closed contour, vertex for vertex the polygon of
// cvApproxPoly(contour, ..., CV_POLY_APPROX_DP, accuracy, 0), without its allocations and able to
// give up as soon as the polygon is sure to have too many vertices.
#ifndef PEMKO_GEOMETRY_POLYGON_APPROXIMATION_H
#define PEMKO_GEOMETRY_POLYGON_APPROXIMATION_H

#include <opencv2/core/core_c.h>

#include <cstddef>
#include <vector>

namespace pemko::detail {

// A run of the contour still to be split: from `start` to `end`, walking forward and wrapping
// past the last point.
struct PolygonSlice {
  int start;
  int end;
};

// Approximates the closed contour points[0 .. count - 1] with tolerance `accuracy` (>= 0) and
// writes the polygon into `vertices`, in cvApproxPoly's order, when it has at most `maxVertices`
// vertices; returns false, `vertices` unspecified, when it has more. The coordinates' spread on
// either axis is below 2^15 (the points of a frame narrower and lower than 32768 pixels), so
// that 32-bit integers give the very values OpenCV computes in double. `stack` holds the runs
// still to split; the caller keeps it across calls so that the approximation does not allocate.
bool ApproximateClosedPolygon(const CvPoint* points, int count, double accuracy,
                              std::size_t maxVertices, std::vector<CvPoint>& vertices,
                              std::vector<PolygonSlice>& stack);

// Whether the points' spread on both axes is below 2^15, as ApproximateClosedPolygon needs.
bool HasSmallSpread(const CvPoint* points, int count);

// The approximation of a closed contour as cvApproxPoly gives it: ours where the build found it
// exact and the contour's spread allows it, OpenCV's call (its polygon made in the contour's
// storage) otherwise. `contourPoints` receives the points of a contour spread over several
// storage blocks; returns false when the polygon has more than `maxVertices` vertices.
bool ApproximateContour(const CvSeq* contour, double accuracy, std::size_t maxVertices,
                        std::vector<CvPoint>& vertices, std::vector<CvPoint>& contourPoints,
                        std::vector<PolygonSlice>& stack);

}  // namespace pemko::detail

#endif  // PEMKO_GEOMETRY_POLYGON_APPROXIMATION_H
