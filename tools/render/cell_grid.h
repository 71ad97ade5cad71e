// Square markers of any family, given as a grid of dark and light cells, drawn like pemko's own:
// exact coverage, the same print style, and the grid's outer black square laid over the black
// square [0, 9] x [0, 9] of pemko's cell coordinates. A marker of another family (an ArUco
// marker, an AprilTag tag) thus takes a pemko marker's pose, size, margin and ground truth.
#ifndef PEMKO_TOOLS_RENDER_CELL_GRID_H
#define PEMKO_TOOLS_RENDER_CELL_GRID_H

#include <vector>

#include <opencv2/core.hpp>

#include "render/camera.h"
#include "render/marker_layout.h"
#include "render/pose.h"
#include "render/scene.h"

namespace pemko::render {

// The outer black square of pemko marker `id` as a 9 x 9 grid, 0 = dark, 255 = light.
cv::Mat1b PemkoCells(int id);

// `cells`: n x n, row 0 at the upright marker's top, 0 = dark, anything else light; the black
// square without its margin. The margin is style.marginCells pemko cells wide (a ninth of the
// black square each). `hidden`: rectangles in pemko's cell coordinates painted over with
// style.patch after the marker. A marker that is not wholly in front of the camera is left
// out (false).
bool DrawCellGridMarker(cv::Mat& frame, const Camera& camera, const Pose& pose,
                        const cv::Mat1b& cells, const MarkerStyle& style,
                        const std::vector<CellRect>& hidden = {});

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_CELL_GRID_H
