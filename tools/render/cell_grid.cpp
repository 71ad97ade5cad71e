/*
 * Turns a grid of dark and light cells into rectangles in pemko's cell coordinates and hands them
 * to DrawPrint, so markers of other families share its drawing path.
 */
#include "render/cell_grid.h"

#include "render/scene_render.h"

namespace pemko::render {
namespace {

// Rectangles that tile the printed square: the margin's four bands, then the grid's cells.
std::vector<MarkerRegion> GridRegions(const cv::Mat1b& cells, int marginCells) {
  std::vector<MarkerRegion> regions = MarginRegions(marginCells);
  // The grid is stretched over the same black square whatever its size: with 6 columns a cell is
  // 1.5 units wide and the last one ends at 9. Cells are square, so the grid must have as many
  // rows as columns.
  const double cell = kMarkerCells / static_cast<double>(cells.cols);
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
  // Starts all dark, so the frame around the code cells needs no writing.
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
  return DrawPrint(frame, camera, pose, style, GridRegions(cells, style.marginCells), {hidden});
}

}  // namespace pemko::render
