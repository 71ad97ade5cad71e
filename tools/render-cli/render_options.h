// The command line of pemko-render.
#ifndef PEMKO_TOOLS_RENDER_CLI_RENDER_OPTIONS_H
#define PEMKO_TOOLS_RENDER_CLI_RENDER_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace pemko::tools {

struct RenderOptions {
  std::string out;
  int width = 640;
  int height = 480;
  double fov = 0.86;
  std::string calibration;  // an OpenCV calibration file: render through its camera

  std::string scene;  // JSON scene file; random placement when empty
  int count = 3;
  std::vector<int> ids;
  std::uint32_t seed = 1;
  int frames = 1;
  double sideMin = 60;
  double sideMax = 160;
  double tiltMin = 0;
  double tiltMax = 30;

  std::string background;  // photograph
  double grey = 128;
  bool clutter = false;

  double blur = 0;
  double noise = 0;
  double gradient = 0;
  double gradientAngle = 0;
  std::vector<std::string> hideEdges;    // "id,edge,fraction"
  std::vector<std::string> hideCorners;  // "id,corner,fraction"
  std::vector<int> hideFrames;           // first,last

  float ink = 20;
  float paper = 235;
  int margin = 2;

  std::string prefix = "frame";
  bool noPng = false;
  std::string video;  // file name in the output directory, .avi or .mp4
  double fps = 30;
};

void AddRenderOptions(CLI::App& app, RenderOptions& options);

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_RENDER_CLI_RENDER_OPTIONS_H
