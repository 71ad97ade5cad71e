// Sequences of scenes: markers swaying along smooth seeded paths, for tracking tests and demos.
// Each marker keeps to its own part of the frame, so no two ever overlap.
#ifndef PEMKO_TOOLS_RENDER_SEQUENCE_H
#define PEMKO_TOOLS_RENDER_SEQUENCE_H

#include <cstdint>
#include <vector>

#include "render/camera.h"
#include "render/marker_layout.h"
#include "render/patch.h"
#include "render/scene.h"

namespace pemko::render {

// The patch hides part of marker `marker` (its index in the ids) in frames first..last.
struct SequenceOcclusion {
  int marker = 0;
  Patch patch;
  int firstFrame = 0;
  int lastFrame = 0;
};

struct SequenceOptions {
  int frames = 60;
  std::uint32_t seed = 1;
  double minSide = 60;  // pixels, facing the camera
  double maxSide = 140;
  double maxTilt = 30;  // degrees, largest angle of the normal to the optical axis
  double maxRollSway = 30;  // degrees either way about a random starting roll
  double period = 90;   // frames of a typical swing; each path's own period is drawn near it
  int marginCells = kDefaultMarginCells;
  double border = 2;
  std::vector<SequenceOcclusion> occlusions;
};

// The part of the frame of marker i among n: the cell of the grid whose cells hold the largest
// square.
cv::Rect2d SequenceRegion(const Camera& camera, int i, int n);

// One scene a frame, markers in the order of `ids`. Sides shrink where the requested ones do not
// fit their part of the frame; empty when even small markers would not.
std::vector<Scene> MakeSequence(const Camera& camera, const std::vector<int>& ids,
                                const SequenceOptions& options);

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_SEQUENCE_H
