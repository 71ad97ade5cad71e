// The edges' lines as the contour shows them, fitted robustly. Where a glare bites into the
// border or an occluder's outline meets the edge, the contour bends away from the edge and a
// least-squares fit over all of its points bends with it; a fit that leaves those points out
// gives the line that the rest of the edge agrees on. What hides or bites into an edge only takes
// black away, so where the contour runs along two parallel lines, the outer one is the edge.
#ifndef PEMKO_REFINE_CONTOUR_LINES_H
#define PEMKO_REFINE_CONTOUR_LINES_H

#include <opencv2/core/types.hpp>

#include <vector>

#include "refine/edge_frame.h"

namespace pemko::detail {

// The line of the edge through `near`, its contour points near it (see
// CollectContourNearEdges), those within `cornerClearance` of either corner left out; false
// when too few are left or agree.
bool RobustContourLine(const std::vector<cv::Point2d>& near, const EdgeFrame& edge,
                       double cornerClearance, std::vector<double>& scratch, EdgeLine& line);

}  // namespace pemko::detail

#endif  // PEMKO_REFINE_CONTOUR_LINES_H
