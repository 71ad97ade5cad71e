#include "render/cell_grid.h"

#include "render/coverage.h"
#include "render/projection.h"

namespace pemko::render {
namespace {

Polygon ProjectRect(const Projector& projector, const CellRect& rect) {
  Polygon polygon;
  for (const cv::Point3d& corner : ModelQuad(rect)) polygon.push_back(projector.Project(corner));
  return polygon;
}

// Rectangles that tile the printed square: the margin as four bands (top and bottom over the full
// width, then the sides between them), then the grid's cells.
std::vector<MarkerRegion> GridRegions(const cv::Mat1b& cells, int marginCells) {
  const double m = marginCells;
  const double n = kMarkerCells;
  std::vector<MarkerRegion> regions;
  if (marginCells > 0) {
    regions.push_back({{-m, -m, n + m, 0}, false});
    regions.push_back({{-m, n, n + m, n + m}, false});
    regions.push_back({{-m, 0, 0, n}, false});
    regions.push_back({{n, 0, n + m, n}, false});
  }
  const double cell = n / cells.cols;
  for (int row = 0; row < cells.rows; ++row) {
    for (int col = 0; col < cells.cols; ++col) {
      regions.push_back({{col * cell, row * cell, (col + 1) * cell, (row + 1) * cell},
                         cells(row, col) == 0});
    }
  }
  return regions;
}

}  // namespace

cv::Mat1b PemkoCells(int id) {
  cv::Mat1b cells(kMarkerCells, kMarkerCells, static_cast<uchar>(0));
  for (int row = 0; row < kCodeCells; ++row) {
    for (int col = 0; col < kCodeCells; ++col) {
      cells(row + kFrameCells, col + kFrameCells) = CodeCellDark(id, row, col) ? 0 : 255;
    }
  }
  return cells;
}

bool DrawCellGridMarker(cv::Mat& frame, const Camera& camera, const Pose& pose,
                        const cv::Mat1b& cells, const MarkerStyle& style,
                        const std::vector<CellRect>& hidden) {
  const Projector projector(camera, pose);
  const double m = style.marginCells;
  const CellRect printed = {-m, -m, kMarkerCells + m, kMarkerCells + m};
  const std::array<cv::Point3d, 4> printedModel = ModelQuad(printed);
  if (!projector.InFront({printedModel.begin(), printedModel.end()})) return false;

  const cv::Rect area = TouchedPixels(ProjectRect(projector, printed), frame.size());
  CoverageLayer print(area);
  for (const MarkerRegion& region : GridRegions(cells, style.marginCells)) {
    print.AddConvex(ProjectRect(projector, region.rect), region.dark ? style.ink : style.paper);
  }
  print.CompositeOnto(frame);

  if (!hidden.empty()) {
    CoverageLayer patch(area);
    for (const CellRect& rect : hidden) {
      patch.AddConvex(ProjectRect(projector, rect), style.patch);
    }
    patch.CompositeOnto(frame);
  }
  return true;
}

}  // namespace pemko::render
