// Markers swaying on smooth seeded paths, each in its own part of the frame, leaning the way a
// scenario asks: any way, back as on a table, forward, sideways, or facing the camera; every
// marker turned in its own plane from a random start.
#ifndef PEMKO_BENCH_SCENES_PATHS_H
#define PEMKO_BENCH_SCENES_PATHS_H

#include <vector>

#include "render/camera.h"
#include "render/pose.h"
#include "render/random.h"

namespace pemko::bench {

enum class Lean { AnyWay, Back, Forward, Sideways, Facing };

const char* LeanName(Lean lean);

struct PathOptions {
  int frames = 10;
  double minSide = 60;  // black square facing the camera, pixels
  double maxSide = 140;
  double maxTilt = 45;  // degrees between the marker's normal and the optical axis
  Lean lean = Lean::AnyWay;
};

// [frame][marker]; sides and wandering shrink where a path would leave its part of the frame,
// empty when even small markers would not fit.
std::vector<std::vector<render::Pose>> LeaningPaths(const render::Camera& camera, int markers,
                                                    const PathOptions& options,
                                                    render::Random& random);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_SCENES_PATHS_H
