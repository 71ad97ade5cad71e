// The printed marker in cell coordinates: column from the upright code's left, row from its top,
// one unit a cell. The black square spans [0, 9] x [0, 9]: its outer two-cell ring is black, the
// 5 x 5 code fills [2, 7] x [2, 7], and a white margin of m cells runs around it, [-m, 9 + m].
#ifndef PEMKO_TOOLS_RENDER_MARKER_LAYOUT_H
#define PEMKO_TOOLS_RENDER_MARKER_LAYOUT_H

#include <array>
#include <vector>

#include <opencv2/core.hpp>

namespace pemko::render {

constexpr int kMarkerCells = 9;
constexpr int kFrameCells = 2;
constexpr int kCodeCells = 5;
constexpr int kDefaultMarginCells = 2;
constexpr int kMarkerIds = 8;

struct CellRect {
  double col0, row0, col1, row1;
};

struct MarkerRegion {
  CellRect rect;
  bool dark;
};

// The white margin [-m, 9 + m]^2 around the black square as four light bands: top and bottom
// over the full width, then the two sides between them. None when m is 0.
std::vector<MarkerRegion> MarginRegions(int marginCells);

// Non-overlapping rectangles that tile the printed marker [-m, 9 + m]^2 (margin, frame ring and
// the 25 code cells of `id`).
std::vector<MarkerRegion> MarkerRegions(int id, int marginCells);

bool CodeCellDark(int id, int row, int col);

// The model point (z = 0) of a point in cell coordinates.
cv::Point3d ModelPoint(double col, double row);

// Cell coordinates of black-square corner k (0: the code's top-right, then clockwise).
cv::Point2d CornerCell(int k);

// The four model corners of a rectangle in cell coordinates, in a consistent turning order.
std::array<cv::Point3d, 4> ModelQuad(const CellRect& rect);

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_MARKER_LAYOUT_H
