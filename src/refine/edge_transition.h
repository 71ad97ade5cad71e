// Sub-pixel edge points: where the grey profile across an edge passes halfway between the dark
// and the light level on either side of it. For an edge blurred by any symmetric kernel (the
// pixel's own area, the lens) that midpoint is the edge itself, whatever the contrast.
#ifndef PEMKO_REFINE_EDGE_TRANSITION_H
#define PEMKO_REFINE_EDGE_TRANSITION_H

#include "refine/edge_frame.h"
#include "refine/grey_samples.h"

namespace pemko::detail {

struct EdgeSample {
  double t = 0;      // along the edge
  double s = 0;      // across it: where the profile crosses its midpoint
  double inner = 0;  // grey level on the quad's side
  double outer = 0;  // grey level on the far side
};

// The two levels are read `depth` pixels either side of the edge's line; the midpoint is looked
// for between them.
bool FindTransition(const GreySamples& grey, const EdgeFrame& edge, double t, double depth,
                    EdgeSample& sample);

}  // namespace pemko::detail

#endif  // PEMKO_REFINE_EDGE_TRANSITION_H
