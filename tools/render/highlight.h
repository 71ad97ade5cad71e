// A saturated specular highlight on a marker: a glare on the print over the middle of one edge,
// an ellipse that bites one cell deep into the black border and reaches as far out over the
// margin, brighter than the paper, so that the camera clips it to full white.
#ifndef PEMKO_TOOLS_RENDER_HIGHLIGHT_H
#define PEMKO_TOOLS_RENDER_HIGHLIGHT_H

#include <opencv2/core.hpp>

#include "render/camera.h"
#include "render/coverage.h"
#include "render/patch.h"
#include "render/pose.h"

namespace pemko::render {

// Well above 255, so that the glare stays clipped after blur and noise.
constexpr float kHighlightLevel = 320;

// The glare's outline in cell coordinates (x = column, y = row) for a patch of kind Highlight:
// edge `index`, `fraction` of the side long. Empty for a zero fraction.
Polygon HighlightOutline(const Patch& patch);

// Draws the glare onto a CV_32FC1 or CV_32FC3 frame of the camera's size; the marker must lie in
// front of the camera.
void DrawHighlight(cv::Mat& frame, const Camera& camera, const Pose& pose, const Patch& patch);

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_HIGHLIGHT_H
