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

}  // namespace pemko::detail

#endif  // PEMKO_GEOMETRY_LINE_FITTING_H
