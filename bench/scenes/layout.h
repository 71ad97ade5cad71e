// Random but reproducible sequences of scenes for the project's renderer: markers swaying on
// smooth paths, each in its own part of the frame, leaning any way or one way (scenes/paths.h),
// optionally with part of each marker's outline hidden.
#ifndef PEMKO_BENCH_SCENES_LAYOUT_H
#define PEMKO_BENCH_SCENES_LAYOUT_H

#include <cstdint>

#include "scenes/paths.h"
#include "scenes/scene.h"

namespace pemko::bench {

enum class Hiding { None, PartOfEdge, Corner };

struct LayoutOptions {
  cv::Size size{1280, 720};
  int markers = 4;
  double minSide = 60;  // outer black square facing the camera, pixels
  double maxSide = 140;
  double maxTilt = 45;  // degrees
  Lean lean = Lean::AnyWay;
  int frames = 10;
  Hiding hiding = Hiding::None;
  double blurSigma = 0;
  double noiseSigma = 0;
  double gradientStrength = 0;  // gain from 1 - strength to 1 + strength across the frame
  int backgrounds = 0;  // photographs to choose from; 0 = procedural clutter
};

Sequence MakeSequence(const LayoutOptions& options, std::uint32_t seed);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_SCENES_LAYOUT_H
