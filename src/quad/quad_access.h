// The pipeline's own way into a quad: edge refinement over buffers that the detector keeps from
// call to call instead of allocating them per quad.
#ifndef PEMKO_QUAD_QUAD_ACCESS_H
#define PEMKO_QUAD_QUAD_ACCESS_H

#include <opencv2/core/core_c.h>

#include <vector>

#include "pemko.h"

namespace pemko::detail {

// The points of a contour spread over several storage blocks, and the points of one line fit.
struct RefinementBuffers {
  std::vector<CvPoint> contourPoints;
  std::vector<CvPoint2D32f> fitPoints;
};

struct QuadAccess {
  // Quad::RefineEdges over the caller's buffers.
  static void RefineEdges(Quad& quad, RefinementBuffers& buffers);
};

}  // namespace pemko::detail

#endif  // PEMKO_QUAD_QUAD_ACCESS_H
