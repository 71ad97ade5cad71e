/*
 * Paints a scene into a frame, marker by marker. For each one the print goes down first, then its
 * occluding patches, then its highlights, so later steps act on the pixels left by earlier ones.
 * Print and patches share one Projector and one pixel area, and reach the frame through coverage
 * layers.
 */
#include "render/scene_render.h"

#include "render/coverage.h"
#include "render/highlight.h"
#include "render/projection.h"

namespace pemko::render {
namespace {

Polygon ProjectRect(const Projector& projector, const CellRect& rect) {
  Polygon polygon;
  for (const cv::Point3d& corner : ModelQuad(rect)) polygon.push_back(projector.Project(corner));
  return polygon;
}

}  // namespace

bool DrawPrint(cv::Mat& frame, const Camera& camera, const Pose& pose, const MarkerStyle& style,
               const std::vector<MarkerRegion>& print,
               const std::vector<std::vector<CellRect>>& patchLayers) {
  const Projector projector(camera, pose);
  const double m = style.marginCells;
  const CellRect printed = {-m, -m, kMarkerCells + m, kMarkerCells + m};
  const std::array<cv::Point3d, 4> printedModel = ModelQuad(printed);
  // Tested before anything is drawn, so a false return leaves the frame as it was.
  if (!projector.InFront({printedModel.begin(), printedModel.end()})) return false;

  // A convex region projects into the convex hull of its projected corners, so every part of
  // the print and of its patches falls inside the printed square's pixels.
  const cv::Rect area = TouchedPixels(ProjectRect(projector, printed), frame.size());
  CoverageLayer printLayer(area);
  for (const MarkerRegion& region : print) {
    printLayer.AddConvex(ProjectRect(projector, region.rect),
                         region.dark ? style.ink : style.paper);
  }
  // Blended once, after all regions are in: two neighbours that each cover half a pixel would, if
  // blended in turn, leave a quarter of the background showing along their shared edge.
  printLayer.CompositeOnto(frame);

  // The rectangles of one group tile it; two groups may overlap.
  for (const std::vector<CellRect>& rects : patchLayers) {
    // A fresh layer for each group keeps overlapping patches from adding up their coverage in a
    // shared pixel.
    CoverageLayer layer(area);
    for (const CellRect& rect : rects) layer.AddConvex(ProjectRect(projector, rect), style.patch);
    layer.CompositeOnto(frame);
  }
  return true;
}

bool DrawMarker(cv::Mat& frame, const Camera& camera, const PlacedMarker& marker,
                const MarkerStyle& style) {
  std::vector<std::vector<CellRect>> patchLayers;
  for (const Patch& patch : marker.patches) {
    if (patch.kind != PatchKind::Highlight) {
      patchLayers.push_back(PatchRects(patch, style.marginCells));
    }
  }
  if (!DrawPrint(frame, camera, marker.pose, style, MarkerRegions(marker.id, style.marginCells),
                 patchLayers)) {
    return false;
  }
  // A second pass, so highlights come after the print and every occluder, wherever they stand in
  // the patch list.
  for (const Patch& patch : marker.patches) {
    if (patch.kind == PatchKind::Highlight) DrawHighlight(frame, camera, marker.pose, patch);
  }
  return true;
}

void DrawScene(cv::Mat& frame, const Camera& camera, const Scene& scene,
               const MarkerStyle& style) {
  // A marker that DrawMarker leaves out does not stop the ones after it.
  for (const PlacedMarker& marker : scene.markers) DrawMarker(frame, camera, marker, style);
}

}  // namespace pemko::render
