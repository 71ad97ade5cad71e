// Draws markers into a frame with exact geometry: each cell of the print, each patch, projected
// by the marker's pose and anti-aliased by its exact pixel coverage.
#ifndef PEMKO_TOOLS_RENDER_SCENE_RENDER_H
#define PEMKO_TOOLS_RENDER_SCENE_RENDER_H

#include <vector>

#include <opencv2/core.hpp>

#include "render/camera.h"
#include "render/marker_layout.h"
#include "render/pose.h"
#include "render/scene.h"

namespace pemko::render {

// Draws a print at `pose`: the regions of `print` (cell coordinates, tiling the printed square
// [-m, 9 + m]^2, m = style.marginCells) in ink or paper as one layer, then each group of
// `patchLayers` in style.patch as one layer of its own. `frame` is CV_32FC1 or CV_32FC3 of the
// camera's size. A print that is not wholly in front of the camera is left out (false).
bool DrawPrint(cv::Mat& frame, const Camera& camera, const Pose& pose, const MarkerStyle& style,
               const std::vector<MarkerRegion>& print,
               const std::vector<std::vector<CellRect>>& patchLayers);

// A pemko marker and its patches, one layer a patch (see DrawPrint).
bool DrawMarker(cv::Mat& frame, const Camera& camera, const PlacedMarker& marker,
                const MarkerStyle& style);
void DrawScene(cv::Mat& frame, const Camera& camera, const Scene& scene, const MarkerStyle& style);

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_SCENE_RENDER_H
