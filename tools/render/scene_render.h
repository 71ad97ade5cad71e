// Draws markers into a frame with exact geometry: each cell of the print, each patch, projected
// by the marker's pose and anti-aliased by its exact pixel coverage.
#ifndef PEMKO_TOOLS_RENDER_SCENE_RENDER_H
#define PEMKO_TOOLS_RENDER_SCENE_RENDER_H

#include <opencv2/core.hpp>

#include "render/camera.h"
#include "render/scene.h"

namespace pemko::render {

// `frame` is CV_32FC1 or CV_32FC3 of the camera's size. A marker that is not wholly in front of
// the camera is left out (false).
bool DrawMarker(cv::Mat& frame, const Camera& camera, const PlacedMarker& marker,
                const MarkerStyle& style);
void DrawScene(cv::Mat& frame, const Camera& camera, const Scene& scene, const MarkerStyle& style);

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_SCENE_RENDER_H
