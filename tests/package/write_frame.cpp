// Writes the frame the package check runs its consumer on: markers 1, 4 and 6 tilted back on a
// grey background, 1280 x 720. Usage: package_write_frame PNG
#include <opencv2/imgcodecs.hpp>

#include "render/background.h"
#include "render/frame.h"
#include "render/pose.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  namespace render = pemko::render;
  const render::Camera camera{1280, 720, 0.86};
  render::Scene scene;
  const int ids[3] = {1, 4, 6};
  for (int i = 0; i < 3; ++i) {
    render::PoseLayout layout;
    layout.centre = {240.0 + 400 * i, 360};
    layout.side = 150;
    layout.tiltBack = 30;
    layout.roll = 40.0 * i;
    scene.markers.push_back({ids[i], render::MakePose(camera, layout), {}});
  }
  const render::Frame frame =
      render::RenderFrame(camera, render::GreyBackground(camera.Size(), 128), scene);
  return cv::imwrite(argv[1], frame.image) ? 0 : 1;
}
