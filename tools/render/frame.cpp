#include "render/frame.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

#include "render/scene_render.h"

namespace pemko::render {
namespace {

// Where each pixel of the distorted frame looks into the frame of the same camera without its
// distortion.
void UndistortedLookup(const Camera& camera, cv::Mat& mapX, cv::Mat& mapY) {
  std::vector<cv::Point2f> pixels;
  pixels.reserve(static_cast<size_t>(camera.width) * camera.height);
  for (int y = 0; y < camera.height; ++y) {
    for (int x = 0; x < camera.width; ++x) pixels.emplace_back(x, y);
  }
  std::vector<cv::Point2f> undistorted;
  const cv::Matx33d k = camera.Matrix();
  cv::undistortPoints(pixels, undistorted, k, camera.distortion, cv::noArray(), k,
                          {cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 50, 1e-12});
  mapX.create(camera.height, camera.width, CV_32FC1);
  mapY.create(camera.height, camera.width, CV_32FC1);
  for (int y = 0; y < camera.height; ++y) {
    for (int x = 0; x < camera.width; ++x) {
      const cv::Point2f& p = undistorted[static_cast<size_t>(y) * camera.width + x];
      mapX.at<float>(y, x) = p.x;
      mapY.at<float>(y, x) = p.y;
    }
  }
}

}  // namespace

// A lens with distortion: the scene is drawn exactly through the camera without it, and that
// picture is then resampled (bilinear) as the lens bends it.
cv::Mat RenderLinear(const Camera& camera, const cv::Mat& background, const Scene& scene,
                     const MarkerStyle& style, const Degradations& degradations) {
  cv::Mat frame;
  background.convertTo(frame, CV_32F);
  DrawScene(frame, camera.Pinhole(), scene, style);
  if (camera.Distorted()) {
    cv::Mat mapX, mapY, bent;
    UndistortedLookup(camera, mapX, mapY);
    cv::remap(frame, bent, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    frame = bent;
  }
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
