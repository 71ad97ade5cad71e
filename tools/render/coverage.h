// Exact anti-aliasing: each pixel takes the area of its square that a convex polygon covers
// (a box filter over the pixel, pixel centres at integer coordinates), so an edge's sub-pixel
// position survives in the grey levels without any sampling error.
#ifndef PEMKO_TOOLS_RENDER_COVERAGE_H
#define PEMKO_TOOLS_RENDER_COVERAGE_H

#include <vector>

#include <opencv2/core.hpp>

namespace pemko::render {

using Polygon = std::vector<cv::Point2d>;

double PolygonArea(const Polygon& polygon);

// The part of a convex polygon inside the pixel square centred at (x, y).
double PixelCoverage(const Polygon& polygon, int x, int y);

// One layer of shapes over a rectangle of the frame. Shapes that tile a region without
// overlapping add up exactly along their shared edges, which painting them one over the other
// would not.
class CoverageLayer {
 public:
  explicit CoverageLayer(const cv::Rect& area);

  // Adds a convex polygon (frame pixel coordinates) of grey level `level`.
  void AddConvex(const Polygon& polygon, float level);
  // frame = frame * (1 - coverage) + coverage * level, on every channel of a CV_32FC1 or
  // CV_32FC3 frame that contains Area() (not checked).
  void CompositeOnto(cv::Mat& frame) const;

  const cv::Rect& Area() const { return area_; }
  const cv::Mat1f& Coverage() const { return coverage_; }

 private:
  cv::Rect area_;
  cv::Mat1f coverage_;
  cv::Mat1f weighted_;
};

// The pixels a set of points touches, grown by one pixel and clipped to the frame.
cv::Rect TouchedPixels(const Polygon& points, const cv::Size& frame);

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_COVERAGE_H
