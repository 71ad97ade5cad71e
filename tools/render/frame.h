// One rendered frame: background, markers, degradations, quantised to 8-bit BGR, with its truth.
#ifndef PEMKO_TOOLS_RENDER_FRAME_H
#define PEMKO_TOOLS_RENDER_FRAME_H

#include <opencv2/core.hpp>

#include "render/camera.h"
#include "render/degradations.h"
#include "render/scene.h"
#include "render/truth.h"

namespace pemko::render {

struct Frame {
  cv::Mat image;  // CV_8UC3, BGR, the camera's size
  FrameTruth truth;
};

// Before quantisation: CV_32FC3. `background` is a CV_32FC3 (or CV_8UC3) image of the camera's
// size, e.g. from MakeBackground (the caller's duty, not checked).
cv::Mat RenderLinear(const Camera& camera, const cv::Mat& background, const Scene& scene,
                     const MarkerStyle& style = {}, const Degradations& degradations = {});

// Rounds to the nearest grey level, saturating at 0 and 255.
cv::Mat Quantise(const cv::Mat& linear);

Frame RenderFrame(const Camera& camera, const cv::Mat& background, const Scene& scene,
                  const MarkerStyle& style = {}, const Degradations& degradations = {});

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_FRAME_H
