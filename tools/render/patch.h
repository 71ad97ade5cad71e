// Bright patches that hide part of a marker's outline, as a white occluder would: part of one
// edge of the black square, or one corner with short stretches of the two edges meeting there.
// A patch lies on the marker (it moves with its pose), reaches outwards over the whole margin and
// inwards over the two-cell frame ring, never over the code cells. A highlight is a glare over
// part of one edge instead (see highlight.h); it has no rectangles.
#ifndef PEMKO_TOOLS_RENDER_PATCH_H
#define PEMKO_TOOLS_RENDER_PATCH_H

#include <vector>

#include "render/marker_layout.h"

namespace pemko::render {

enum class PatchKind { Edge, Corner, Highlight };

struct Patch {
  PatchKind kind = PatchKind::Edge;
  // Edge k runs from corner k to corner k + 1 (mod 4); corner k is the library's corner k.
  int index = 0;
  // Edge: the hidden part of the edge, centred on its middle. Corner: the hidden stretch of each
  // of the two edges, from the corner. Highlight: the glare's length along the edge, centred on
  // its middle. As a fraction of the side, in [0, 1].
  double fraction = 0.4;
};

// Non-overlapping rectangles in cell coordinates that make up the patch.
std::vector<CellRect> PatchRects(const Patch& patch, int marginCells);

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_PATCH_H
