// Draws a scene with one kind of marker. Markers and patches are drawn at k times the frame's
// resolution and averaged down (frame pixel centre x lies at k x + (k - 1) / 2 of the fine
// grid), so edges are antialiased and the corners of the outer black squares are exactly where
// the scene puts them.
#ifndef PEMKO_BENCH_SCENES_RENDER_H
#define PEMKO_BENCH_SCENES_RENDER_H

#include <opencv2/core.hpp>

#include <string>
#include <vector>

#include "scenes/marker_textures.h"
#include "scenes/scene.h"

namespace pemko::bench {

// Photographs to draw the scenes on, from `folder`, or when that is empty from
// $PEMKO_SHARED_DATA/backgrounds, else from the project's ../shared/data/backgrounds. Empty when
// there is no such folder (scenes then get procedural backgrounds).
std::vector<cv::Mat> LoadBackgrounds(const std::string& folder = "");

// 8-bit BGR frame of scene.size.
cv::Mat RenderScene(const Scene& scene, MarkerKind kind, const std::vector<cv::Mat>& backgrounds);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_SCENES_RENDER_H
