// Segment pruning over buffers that the caller keeps from contour to contour.
#ifndef PEMKO_GEOMETRY_SEGMENT_PRUNING_H
#define PEMKO_GEOMETRY_SEGMENT_PRUNING_H

#include <opencv2/core/core_c.h>

#include <vector>

namespace pemko::detail {

// One segment of the list being pruned.
struct PrunedSegment {
  int start;  // breakpoint at which the segment begins
  CvPoint vector;
  double length;
};

struct PruningBuffers {
  std::vector<CvPoint> contourPoints;  // a contour spread over several storage blocks
  std::vector<PrunedSegment> table;
};

// RemoveUnnecessarySegments over `buffers`.
void RemoveUnnecessarySegments(const CvSeq* contour, const CvSeq* input, CvSeq* output,
                               double lengthThreshold, double shortAngle, double longAngle,
                               PruningBuffers& buffers);

}  // namespace pemko::detail

#endif  // PEMKO_GEOMETRY_SEGMENT_PRUNING_H
