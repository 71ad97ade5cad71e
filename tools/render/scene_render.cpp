#include "render/scene_render.h"

#include "render/coverage.h"
#include "render/projection.h"

namespace pemko::render {
namespace {

Polygon ProjectRect(const Projector& projector, const CellRect& rect) {
  Polygon polygon;
  for (const cv::Point3d& corner : ModelQuad(rect)) polygon.push_back(projector.Project(corner));
  return polygon;
}

}  // namespace

bool DrawMarker(cv::Mat& frame, const Camera& camera, const PlacedMarker& marker,
                const MarkerStyle& style) {
  const Projector projector(camera, marker.pose);
  const double m = style.marginCells;
  const CellRect printed = {-m, -m, kMarkerCells + m, kMarkerCells + m};
  const std::array<cv::Point3d, 4> printedModel = ModelQuad(printed);
  if (!projector.InFront({printedModel.begin(), printedModel.end()})) return false;

  // A convex region projects into the convex hull of its projected corners, so every part of
  // the print and of its patches falls inside the printed square's pixels.
  const cv::Rect area = TouchedPixels(ProjectRect(projector, printed), frame.size());
  CoverageLayer print(area);
  for (const MarkerRegion& region : MarkerRegions(marker.id, style.marginCells)) {
    print.AddConvex(ProjectRect(projector, region.rect), region.dark ? style.ink : style.paper);
  }
  print.CompositeOnto(frame);

  // One layer a patch: the rectangles of one patch tile it, two patches may overlap.
  for (const Patch& patch : marker.patches) {
    CoverageLayer layer(area);
    for (const CellRect& rect : PatchRects(patch, style.marginCells)) {
      layer.AddConvex(ProjectRect(projector, rect), style.patch);
    }
    layer.CompositeOnto(frame);
  }
  return true;
}

void DrawScene(cv::Mat& frame, const Camera& camera, const Scene& scene,
               const MarkerStyle& style) {
  for (const PlacedMarker& marker : scene.markers) DrawMarker(frame, camera, marker, style);
}

}  // namespace pemko::render
