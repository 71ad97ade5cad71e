// What a frame shows: markers at poses, some partly hidden, and how they are printed.
#ifndef PEMKO_TOOLS_RENDER_SCENE_H
#define PEMKO_TOOLS_RENDER_SCENE_H

#include <vector>

#include "render/marker_layout.h"
#include "render/patch.h"
#include "render/pose.h"

namespace pemko::render {

struct PlacedMarker {
  int id = 0;
  Pose pose;
  std::vector<Patch> patches;
};

// Markers are drawn in order: a later one hides an earlier one where they overlap.
struct Scene {
  std::vector<PlacedMarker> markers;
};

// Grey levels of the print on the frame (0..255), before any degradation.
struct MarkerStyle {
  float ink = 20;
  float paper = 235;
  float patch = 235;  // the occluder; at the paper's level it shows over the margin as nothing
  int marginCells = kDefaultMarginCells;
};

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_SCENE_H
