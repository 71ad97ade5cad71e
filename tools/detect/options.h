// The command line of pemko-detect.
#ifndef PEMKO_TOOLS_DETECT_OPTIONS_H
#define PEMKO_TOOLS_DETECT_OPTIONS_H

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "common/calibration.h"

namespace pemko::detect {

inline constexpr char kTool[] = "pemko-detect";

struct Options {
  std::vector<std::string> inputs;
  std::optional<int> camera;
  std::string path = "approx";  // or "segments"
  std::optional<bool> track;    // unset: tracking for videos and cameras only
  double fov = 0.86;
  std::string calibrationFile;  // an OpenCV calibration; overrides fov
  double markerLength = 0;      // metres; translations in metres as well when set
  bool refineCorners = false;
  std::optional<tools::Calibration> calibration;  // read from calibrationFile before the run
  double minQuadArea = 400;       // for 1280 x 720, scaled with the pixel count
  double minQuadEdgeLength = 10;  // likewise
  double keepThreshold = 0.03;
  double updateThreshold = 0.2;
  float zNear = 1;
  float zFar = 1000;
  std::string output;  // empty: stdout
  std::string overlayFolder;
  std::string overlayVideo;
  double overlayFps = 30;
  bool show = false;
  long maxFrames = -1;
  bool quiet = false;
};

inline bool UsesSegments(const Options& options) { return options.path == "segments"; }

// Declares every option on `app`; the values land in `options` when the app parses.
void AddOptions(CLI::App& app, Options& options);

// Checks what the parser cannot: inputs or a camera, but not both. Empty when all is well.
std::string ValidateOptions(const Options& options);

}  // namespace pemko::detect

#endif  // PEMKO_TOOLS_DETECT_OPTIONS_H
