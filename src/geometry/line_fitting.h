// Line fits on contour runs, over a contour whose points are already at hand, so that one caller
// can fit several runs of a contour from one view.
#ifndef PEMKO_GEOMETRY_LINE_FITTING_H
#define PEMKO_GEOMETRY_LINE_FITTING_H

#include <vector>

#include "geometry/contour_points.h"

namespace pemko::detail {

// As FitLineToSegment and FitLineToTwoSegments; `points` must not be empty. `fitPoints` holds
// the fitted points; the caller keeps it across calls so that a fit does not allocate.
void FitLineToRun(const ContourPoints& points, int s, int e, float* line,
                  std::vector<CvPoint2D32f>& fitPoints);
void FitLineToTwoRuns(const ContourPoints& points, int s1, int e1, int s2, int e2, float* line,
                      std::vector<CvPoint2D32f>& fitPoints);

// A run [s, e) of contour indices, read as the fits above read theirs.
struct ContourRun {
  int s;
  int e;
};

// How many of the runs' points a fit must keep.
struct KeptPoints {
  int count;     // at least this many
  double share;  // and at least this share of them
};

// Fits a line to the points of the runs that lie at least `margin` pixels from both lines
// `avoidA` and `avoidB` (each vx, vy, x0, y0, with a unit direction). False, with `line`
// untouched, when fewer points than `kept` asks for (and never fewer than two) lie that far.
bool FitLineAwayFromLines(const ContourPoints& points, const ContourRun* runs, int runCount,
                          const float* avoidA, const float* avoidB, double margin,
                          const KeptPoints& kept, float* line,
                          std::vector<CvPoint2D32f>& fitPoints);

}  // namespace pemko::detail

#endif  // PEMKO_GEOMETRY_LINE_FITTING_H
