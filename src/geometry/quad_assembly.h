// Quad assembly over a buffer that the caller keeps from contour to contour, scoring the quads
// against thresholds the caller took once.
#ifndef PEMKO_GEOMETRY_QUAD_ASSEMBLY_H
#define PEMKO_GEOMETRY_QUAD_ASSEMBLY_H

#include <opencv2/core/core_c.h>

#include <vector>

#include "quad/quad_thresholds.h"

namespace pemko::detail {

// The breakpoints with their contour points and turns, continued past the end of the cycle:
// element K + j repeats element j, so that a window may start at any breakpoint.
struct Breakpoints {
  std::vector<int> index;
  std::vector<CvPoint> point;
  std::vector<double> turn;  // sign of the bend at each breakpoint; 0 straight on
};

// FindQuads, its quads scored against `thresholds`.
void FindQuads(const CvSeq* contour, CvSeq* segments, CvSeq* quads, const CvPoint& imageSize,
               const QuadThresholds& thresholds, Breakpoints& breakpoints);

}  // namespace pemko::detail

#endif  // PEMKO_GEOMETRY_QUAD_ASSEMBLY_H
