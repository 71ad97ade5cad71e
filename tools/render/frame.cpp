#include "render/frame.h"

#include "render/scene_render.h"

namespace pemko::render {

cv::Mat RenderLinear(const Camera& camera, const cv::Mat& background, const Scene& scene,
                     const MarkerStyle& style, const Degradations& degradations) {
  cv::Mat frame;
  background.convertTo(frame, CV_32F);
  DrawScene(frame, camera, scene, style);
  Degrade(frame, degradations);
  return frame;
}

cv::Mat Quantise(const cv::Mat& linear) {
  cv::Mat image;
  linear.convertTo(image, CV_8U);
  return image;
}

Frame RenderFrame(const Camera& camera, const cv::Mat& background, const Scene& scene,
                  const MarkerStyle& style, const Degradations& degradations) {
  return {Quantise(RenderLinear(camera, background, scene, style, degradations)),
          TruthOf(camera, scene)};
}

}  // namespace pemko::render
