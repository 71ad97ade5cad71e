// The outer black squares of the three marker kinds of the comparison as grids of cells, for
// render::DrawCellGridMarker.
#ifndef PEMKO_BENCH_SCENES_MARKER_CELLS_H
#define PEMKO_BENCH_SCENES_MARKER_CELLS_H

#include <opencv2/core.hpp>

namespace pemko::bench {

enum class MarkerKind { Pemko, Aruco, AprilTag };

const char* KindName(MarkerKind kind);

// n x n, 0 = dark: 9 cells for pemko (a two-cell black ring around the 5 x 5 code), 6 for ArUco
// DICT_4X4_50 (a one-cell ring around 4 x 4 bits), 8 for AprilTag tag36h11.
cv::Mat1b MarkerCells(MarkerKind kind, int id);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_SCENES_MARKER_CELLS_H
