/*
 * Lays out the printed marker as rectangles in cell coordinates and maps those coordinates onto
 * the model plane. MarkerRegions joins the margin bands, the frame ring and the code cells into
 * one tiling, and ModelQuad takes a rectangle's corners through ModelPoint.
 */
#include "render/marker_layout.h"

#include "pemko.h"
#include "render/pose.h"

namespace pemko::render {

std::vector<MarkerRegion> MarginRegions(int marginCells) {
  if (marginCells <= 0) return {};
  const double m = marginCells;
  const double n = kMarkerCells;
  return {{{-m, -m, n + m, 0}, false},
          {{-m, n, n + m, n + m}, false},
          {{-m, 0, 0, n}, false},
          {{n, 0, n + m, n}, false}};
}

std::vector<MarkerRegion> MarkerRegions(int id, int marginCells) {
  const double n = kMarkerCells;
  const double f = kFrameCells;
  const double inner = kMarkerCells - kFrameCells;
  std::vector<MarkerRegion> regions = MarginRegions(marginCells);
  // The frame ring, the same way round.
  regions.push_back({{0, 0, n, f}, true});
  regions.push_back({{0, inner, n, n}, true});
  regions.push_back({{0, f, f, inner}, true});
  regions.push_back({{inner, f, n, inner}, true});
  for (int row = 0; row < kCodeCells; ++row) {
    for (int col = 0; col < kCodeCells; ++col) {
      const double c0 = kFrameCells + col;
      const double r0 = kFrameCells + row;
      regions.push_back({{c0, r0, c0 + 1, r0 + 1}, CodeCellDark(id, row, col)});
    }
  }
  return regions;
}

// The indices go straight into the table, so id must already be in 0..7 and row and col in 0..4.
bool CodeCellDark(int id, int row, int col) { return pemko::MarkerCodes[id][row][col]; }

cv::Point3d ModelPoint(double col, double row) {
  const double cell = kMarkerSide / kMarkerCells;
  // Columns run against model x, so the column term is subtracted: column 9, row 0 gives (-2.5,
  // -2.5), which is model corner 0, and column 0 gives x = +2.5.
  return {kMarkerSide / 2 - col * cell, row * cell - kMarkerSide / 2, 0};
}

cv::Point2d CornerCell(int k) {
  static const std::array<cv::Point2d, 4> corners = {
      cv::Point2d(kMarkerCells, 0), cv::Point2d(kMarkerCells, kMarkerCells),
      cv::Point2d(0, kMarkerCells), cv::Point2d(0, 0)};
  // k must be in 0..3; PatchRects and HighlightOutline reduce it mod 4 beforehand.
  return corners[k];
}

std::array<cv::Point3d, 4> ModelQuad(const CellRect& rect) {
  return {ModelPoint(rect.col0, rect.row0), ModelPoint(rect.col1, rect.row0),
          ModelPoint(rect.col1, rect.row1), ModelPoint(rect.col0, rect.row1)};
}

}  // namespace pemko::render
