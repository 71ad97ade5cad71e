#include "render/highlight.h"

#include <algorithm>
#include <cmath>

#include "render/marker_layout.h"
#include "render/projection.h"

namespace pemko::render {
namespace {

// Fine enough that the polygon's facets lie far below a pixel from the ellipse on any marker a
// frame can hold.
constexpr int kOutlineVertices = 64;
constexpr double kBiteCells = 1;

}  // namespace

Polygon HighlightOutline(const Patch& patch) {
  const double fraction = std::clamp(patch.fraction, 0.0, 1.0);
  if (fraction == 0.0) return {};
  const int k = ((patch.index % 4) + 4) % 4;
  const cv::Point2d a = CornerCell(k);
  const cv::Point2d b = CornerCell((k + 1) % 4);
  const cv::Point2d middle = 0.5 * (a + b);
  const cv::Point2d along = (b - a) / kMarkerCells;
  const double half = fraction * kMarkerCells / 2;
  Polygon outline;
  for (int i = 0; i < kOutlineVertices; ++i) {
    const double angle = 2 * CV_PI * i / kOutlineVertices;
    // The normal's sign does not matter: the ellipse is symmetric about the edge.
    const cv::Point2d across(-along.y, along.x);
    outline.push_back(middle + half * std::cos(angle) * along +
                      kBiteCells * std::sin(angle) * across);
  }
  return outline;
}

void DrawHighlight(cv::Mat& frame, const Camera& camera, const Pose& pose, const Patch& patch) {
  const Polygon cells = HighlightOutline(patch);
  if (cells.empty()) return;
  const Projector projector(camera, pose);
  Polygon image;
  for (const cv::Point2d& c : cells) image.push_back(projector.Project(ModelPoint(c.x, c.y)));
  CoverageLayer layer(TouchedPixels(image, frame.size()));
  layer.AddConvex(image, kHighlightLevel);
  layer.CompositeOnto(frame);
}

}  // namespace pemko::render
