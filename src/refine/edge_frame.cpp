/*
 * Turns a quad's corners into per-edge frames, and lines fitted in two such frames back into the
 * image point where they cross.
 */
#include "refine/edge_frame.h"

#include <cmath>

namespace pemko::detail {

void EdgeFrames(const cv::Point2d corners[4], EdgeFrame edges[4]) {
  const cv::Point2d centre = 0.25 * (corners[0] + corners[1] + corners[2] + corners[3]);
  for (int k = 0; k < 4; ++k) {
    EdgeFrame& edge = edges[k];
    const cv::Point2d d = corners[(k + 1) % 4] - corners[k];
    edge.start = corners[k];
    edge.length = std::hypot(d.x, d.y);
    // Coinciding corners would divide by zero, so such an edge gets an arbitrary unit direction.
    edge.along = edge.length > 0 ? d / edge.length : cv::Point2d(1, 0);
    edge.outward = cv::Point2d(edge.along.y, -edge.along.x);
    // Corners (0,0), (0,10), (10,10), (10,0) first give edge 0 the normal (1,0); the centre (5,5)
    // lies 5 along it, so it flips to (-1,0).
    if ((centre - edge.start).dot(edge.outward) > 0) edge.outward = -edge.outward;
  }
}

// Each line as a point and a direction in the image; then the usual 2 x 2 solve.
bool Intersect(const EdgeFrame& a, const EdgeLine& la, const EdgeFrame& b, const EdgeLine& lb,
               cv::Point2d& point) {
  const cv::Point2d pa = a.At(0, la.offset);
  const cv::Point2d da = a.along + la.slope * a.outward;
  const cv::Point2d pb = b.At(0, lb.offset);
  const cv::Point2d db = b.along + lb.slope * b.outward;
  const double det = da.x * db.y - da.y * db.x;
  const double scale = std::hypot(da.x, da.y) * std::hypot(db.x, db.y);
  // Scaling makes this a bound on the angle's sine, whatever the slopes; NaN also fails, leaving
  // `point` untouched.
  if (!(std::fabs(det) > 1e-9 * scale)) return false;
  const cv::Point2d w = pb - pa;
  const double u = (w.x * db.y - w.y * db.x) / det;
  point = pa + u * da;
  return true;
}

}  // namespace pemko::detail
