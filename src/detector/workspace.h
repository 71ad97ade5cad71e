// The scratch memory of one detector: every buffer that a stage of the pipeline would otherwise
// allocate per frame, per contour or per quad, grown once and reused by every detection call.
// Together with the detector's storage and images it is all a detection call writes, so that
// detectors on different threads share nothing but the class-wide quad thresholds they read.
#ifndef PEMKO_DETECTOR_WORKSPACE_H
#define PEMKO_DETECTOR_WORKSPACE_H

#include <opencv2/core/core_c.h>

#include <vector>

#include "detector/candidates/local_mean_threshold.h"
#include "geometry/polygon_approximation.h"
#include "geometry/quad_assembly.h"
#include "geometry/segment_pruning.h"
#include "quad/quad_access.h"

namespace pemko::detail {

struct Workspace {
  ThresholdBuffers threshold;
  std::vector<CvPoint> tracedBorder;  // the points of the contour being traced
  std::vector<CvPoint> contourPoints;  // a contour spread over several storage blocks
  PruningBuffers pruning;
  Breakpoints breakpoints;
  std::vector<CvPoint> polygon;
  std::vector<PolygonSlice> polygonStack;
  RefinementBuffers refinement;
};

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_WORKSPACE_H
