// Rendered frames the MarkerDetector tests share.
#ifndef PEMKO_TESTS_API_API_FRAMES_H
#define PEMKO_TESTS_API_API_FRAMES_H

#include <opencv2/core.hpp>

#include <vector>

#include "pemko/detector.hpp"
#include "render/background.h"
#include "render/frame.h"
#include "render/pose.h"

namespace pemko::test {

// Markers 1, 4 and 6 in a row, tilted back by 30 degrees and turned in their plane, over plain
// grey: poses whose z axis points up the image from the first solve.
inline render::Frame ThreeMarkerFrameThrough(const render::Camera& camera,
                                             double sideFraction = 0.2) {
  const cv::Size size = camera.Size();
  render::Scene scene;
  const int ids[3] = {1, 4, 6};
  for (int i = 0; i < 3; ++i) {
    render::PoseLayout layout;
    layout.centre = {size.width * (0.2 + 0.3 * i), size.height * 0.5};
    layout.side = sideFraction * size.height;
    layout.tiltBack = 30;
    layout.roll = 40.0 * i;
    scene.markers.push_back({ids[i], render::MakePose(camera, layout), {}});
  }
  return render::RenderFrame(camera, render::GreyBackground(camera.Size(), 128), scene);
}

// The same through the camera of the detector's defaults.
inline render::Frame ThreeMarkerFrame(cv::Size size, double sideFraction = 0.2) {
  return ThreeMarkerFrameThrough(render::Camera{size.width, size.height, 0.86}, sideFraction);
}

}  // namespace pemko::test

#endif  // PEMKO_TESTS_API_API_FRAMES_H
