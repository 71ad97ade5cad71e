// Seeded random placements of markers that lie wholly inside the frame, margin included.
#ifndef PEMKO_TOOLS_RENDER_RANDOM_POSE_H
#define PEMKO_TOOLS_RENDER_RANDOM_POSE_H

#include <array>
#include <optional>
#include <vector>

#include "render/camera.h"
#include "render/marker_layout.h"
#include "render/pose.h"
#include "render/random.h"
#include "render/scene.h"

namespace pemko::render {

struct PoseBounds {
  double minSide = 60;  // pixels the black square would span facing the camera
  double maxSide = 160;
  double minTilt = 0;  // degrees between the marker normal and the optical axis
  double maxTilt = 30;
  double maxRoll = 180;  // in-plane turn drawn from [-maxRoll, maxRoll] degrees
  int marginCells = kDefaultMarginCells;
  double border = 2;  // pixels kept free between the printed square and the frame's edge
};

// Whether the printed square (margin included) lies `border` pixels inside the frame.
bool InsideFrame(const Camera& camera, const Pose& pose, int marginCells, double border);

// Empty when no placement inside the frame turned up in a thousand tries (markers too large).
std::optional<Pose> RandomPose(const Camera& camera, const PoseBounds& bounds, Random& random);

// One marker per id, each inside the frame and no two printed squares closer than `gap` pixels
// (bounding boxes); empty when they do not fit.
std::optional<Scene> RandomScene(const Camera& camera, const std::vector<int>& ids,
                                 const PoseBounds& bounds, Random& random, double gap = 4);

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_RANDOM_POSE_H
