// The two thresholds a quad is scored against, taken once per detection call so that the class-
// wide values are not read again half way through it.
#ifndef PEMKO_QUAD_QUAD_THRESHOLDS_H
#define PEMKO_QUAD_QUAD_THRESHOLDS_H

#include "pemko.h"

namespace pemko::detail {

struct QuadThresholds {
  double minArea;        // square pixels
  double minEdgeLength;  // pixels
};

inline QuadThresholds ClassWideQuadThresholds() {
  return {Quad::minQuadArea, Quad::minQuadEdgeLength};
}

inline Quad MakeQuad(const CvSeq* contour, const Corner* corners,
                     const QuadThresholds& thresholds) {
  return Quad(contour, corners, thresholds.minArea, thresholds.minEdgeLength);
}

}  // namespace pemko::detail

#endif  // PEMKO_QUAD_QUAD_THRESHOLDS_H
