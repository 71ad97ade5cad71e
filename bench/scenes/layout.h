// Random but reproducible scenes: markers at perspective poses of the library's camera model
// (focal length 0.86 x width, principal point at the centre), one per cell of a grid so that
// they never overlap, moving a little from frame to frame.
#ifndef PEMKO_BENCH_SCENES_LAYOUT_H
#define PEMKO_BENCH_SCENES_LAYOUT_H

#include <cstdint>

#include "scenes/scene.h"

namespace pemko::bench {

enum class Hiding { None, PartOfEdge, Corner };

struct LayoutOptions {
  cv::Size size{1280, 720};
  int markers = 4;
  double minSide = 60;  // outer black square, pixels, before the grid cell caps it
  double maxSide = 160;
  double maxTiltDegrees = 45;
  double motionPixels = 2;  // per frame, in x and in y at most
  int frames = 10;
  Hiding hiding = Hiding::None;
  Degradation degradation;
  int backgrounds = 0;  // photographs to choose from; 0 = procedural background
};

Sequence MakeSequence(const LayoutOptions& options, std::uint64_t seed);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_SCENES_LAYOUT_H
