// The outer black squares of the three marker kinds that the comparison renders, as grey
// textures of whole cells: no white margin (the renderer adds the same margin to every kind).
#ifndef PEMKO_BENCH_SCENES_MARKER_TEXTURES_H
#define PEMKO_BENCH_SCENES_MARKER_TEXTURES_H

#include <opencv2/core.hpp>

#include <string>

namespace pemko::bench {

enum class MarkerKind { Pemko, Aruco, AprilTag };

const char* KindName(MarkerKind kind);

// Cells across the outer black square: 9 for pemko (two-cell black ring around the 5 x 5 code),
// 6 for ArUco DICT_4X4_50 (one-cell ring around 4 x 4 bits), 8 for AprilTag tag36h11.
int CellsAcross(MarkerKind kind);

// 8-bit grey image of CellsAcross(kind) x cellPixels pixels a side; 0 = black, 255 = white.
cv::Mat MarkerTexture(MarkerKind kind, int id, int cellPixels);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_SCENES_MARKER_TEXTURES_H
