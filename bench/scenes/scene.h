// Scenes of the benchmarks: markers at poses, what hides them and how the frame is degraded,
// described independently of the marker kind so that the same scene can be drawn with pemko
// markers, ArUco markers and AprilTag tags.
#ifndef PEMKO_BENCH_SCENES_SCENE_H
#define PEMKO_BENCH_SCENES_SCENE_H

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <vector>

#include "render/camera.h"
#include "render/degradations.h"
#include "render/marker_layout.h"
#include "render/pose.h"

namespace pemko::bench {

using Corners = std::array<cv::Point2d, 4>;

// What a detector should find: a marker's id, the image corners of its outer black square in
// pemko's corner order (0 = top-right of the upright code, then clockwise on the image) and its
// pose in pemko's model frame (black square of side 5 centred on the origin).
struct Placement {
  int id;
  Corners corners;
  render::Pose pose;
};

struct SceneMarker {
  int id;
  render::Pose pose;
  std::vector<render::CellRect> hidden;  // bright patches, in pemko's cell coordinates
};

struct Scene {
  render::Camera camera;
  int background = -1;  // index into the background photographs; -1 for procedural clutter
  std::uint32_t backgroundSeed = 1;
  std::vector<SceneMarker> markers;
  render::Degradations degradations;
};

std::vector<Placement> TruthOf(const Scene& scene);

// Frames that follow one another: the same markers moving a little from frame to frame.
using Sequence = std::vector<Scene>;

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_SCENES_SCENE_H
