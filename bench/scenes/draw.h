// Draws a scene with one kind of marker, through the project's scene renderer (exact coverage,
// pixel centres at whole coordinates), over a background photograph or procedural clutter.
#ifndef PEMKO_BENCH_SCENES_DRAW_H
#define PEMKO_BENCH_SCENES_DRAW_H

#include <opencv2/core.hpp>

#include <string>
#include <vector>

#include "scenes/marker_cells.h"
#include "scenes/scene.h"

namespace pemko::bench {

// Photographs to draw the scenes on, from `folder`, or when that is empty from
// $PEMKO_SHARED_DATA/backgrounds, else from the project's ../shared/data/backgrounds. Empty when
// there is no such folder (scenes then get procedural backgrounds).
std::vector<cv::Mat> LoadBackgrounds(const std::string& folder = "");

// 8-bit BGR frame of the scene's camera size.
cv::Mat DrawScene(const Scene& scene, MarkerKind kind, const std::vector<cv::Mat>& backgrounds);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_SCENES_DRAW_H
