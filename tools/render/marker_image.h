// The marker as a picture: 9 x 9 equal cells (outer two-cell ring black, the 5 x 5 code in the
// middle) inside a white margin. Dark pixels are 0, light ones 255.
#ifndef PEMKO_TOOLS_RENDER_MARKER_IMAGE_H
#define PEMKO_TOOLS_RENDER_MARKER_IMAGE_H

#include <opencv2/core.hpp>

#include "render/marker_layout.h"

namespace pemko::render {

// Crisp: every cell `cellPixels` x `cellPixels`; the image is (9 + 2 * margin) cells wide.
cv::Mat1b MarkerImage(int id, int cellPixels, int marginCells = kDefaultMarginCells);

// Exactly `sidePixels` wide, margin included; cell edges that fall between pixels are
// anti-aliased.
cv::Mat1b MarkerImageOfSide(int id, int sidePixels, int marginCells = kDefaultMarginCells);

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_MARKER_IMAGE_H
