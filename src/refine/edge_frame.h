// One edge of a quad as the contour placed it, with a frame of its own: t runs along the edge
// from its first corner, s across it, positive away from the quad's centre.
#ifndef PEMKO_REFINE_EDGE_FRAME_H
#define PEMKO_REFINE_EDGE_FRAME_H

#include <opencv2/core/types.hpp>

namespace pemko::detail {

struct EdgeFrame {
  cv::Point2d start;    // the edge's first corner
  cv::Point2d along;    // unit vector towards its second corner
  cv::Point2d outward;  // unit normal, away from the quad
  double length = 0;

  cv::Point2d At(double t, double s) const { return start + t * along + s * outward; }
  double AlongOf(const cv::Point2d& p) const { return (p - start).dot(along); }
  double AcrossOf(const cv::Point2d& p) const { return (p - start).dot(outward); }
};

// The frames of the four edges of a quad (corner k to corner k + 1), whichever way it turns.
void EdgeFrames(const cv::Point2d corners[4], EdgeFrame edges[4]);

// A straight line in an edge's frame: s = offset + slope * t.
struct EdgeLine {
  double offset = 0;
  double slope = 0;

  double AcrossAt(double t) const { return offset + slope * t; }
};

// Where the lines of two edges meet, in image coordinates; false when they are parallel.
bool Intersect(const EdgeFrame& a, const EdgeLine& la, const EdgeFrame& b, const EdgeLine& lb,
               cv::Point2d& point);

}  // namespace pemko::detail

#endif  // PEMKO_REFINE_EDGE_FRAME_H
