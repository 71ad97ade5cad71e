// The printable marker: 9 x 9 cells (a black ring two cells wide round the 5 x 5 code) inside a
// white margin.
#include <opencv2/core.hpp>

#include <algorithm>
#include <iterator>

#include "pemko/detector.hpp"

namespace pemko {

namespace {

constexpr int kRingCells = 2;
constexpr int kCodeCells = 5;
constexpr int kMarkerCells = 2 * kRingCells + kCodeCells;
// Beyond these the picture would not fit in memory or an int.
constexpr int kMaxMarginCells = 1000;
constexpr int kMaxSidePixels = 1 << 15;

// 1 for a dark cell of the grid, the margin included.
cv::Mat1d DarkCells(int id, int marginCells) {
  const int cells = kMarkerCells + 2 * marginCells;
  cv::Mat1d dark(cells, cells, 0.0);
  const cv::Range square(marginCells, marginCells + kMarkerCells);
  dark(square, square).setTo(1.0);
  const int code = marginCells + kRingCells;
  for (int row = 0; row < kCodeCells; ++row) {
    for (int col = 0; col < kCodeCells; ++col) {
      dark(code + row, code + col) = MarkerCodes[id][row][col] ? 1.0 : 0.0;
    }
  }
  return dark;
}

// overlap(p, j): the length of pixel p, [p, p + 1] along the side, that falls in cell j.
cv::Mat1d PixelCellOverlap(int sidePixels, int cells) {
  const double cell = static_cast<double>(sidePixels) / cells;
  cv::Mat1d overlap(sidePixels, cells, 0.0);
  for (int p = 0; p < sidePixels; ++p) {
    for (int j = 0; j < cells; ++j) {
      overlap(p, j) = std::max(0.0, std::min(p + 1.0, (j + 1) * cell) - std::max(p * 1.0, j * cell));
    }
  }
  return overlap;
}

}  // namespace

// A pixel's dark area is the sum over dark cells of the products of its overlaps with the
// cell's column and row, so the area-exact picture is overlap * dark * overlap^T.
cv::Mat markerImage(int id, int sidePixels, int marginCells) {
  const bool known = id >= 0 && id < static_cast<int>(std::size(MarkerCodes));
  if (!known || marginCells < 0 || marginCells > kMaxMarginCells) return cv::Mat();
  const int cells = kMarkerCells + 2 * marginCells;
  if (sidePixels < cells || sidePixels > kMaxSidePixels) return cv::Mat();
  const cv::Mat1d overlap = PixelCellOverlap(sidePixels, cells);
  const cv::Mat1d darkArea = overlap * DarkCells(id, marginCells) * overlap.t();
  cv::Mat image;
  cv::Mat1d(255.0 * (1.0 - darkArea)).convertTo(image, CV_8U);
  return image;
}

}  // namespace pemko
