// Which stretches of a quad's edges the contour backs. Where something hides part of an edge,
// or a corner was rebuilt beyond the contour, the contour leaves the edge's line; only the
// stretches it runs along show the marker's own transition from black to white.
#ifndef PEMKO_REFINE_EDGE_SUPPORT_H
#define PEMKO_REFINE_EDGE_SUPPORT_H

#include <opencv2/core/core_c.h>
#include <opencv2/core/types.hpp>

#include <cstdint>
#include <vector>

#include "refine/edge_frame.h"

namespace pemko::detail {

// For each edge, the contour points within `reach` pixels of its line and between its corners.
void CollectContourNearEdges(const CvSeq* contour, const EdgeFrame edges[4], double reach,
                             std::vector<cv::Point2d> near[4]);

// One flag a pixel of the edge's length: flag i covers t in [i, i + 1).
using EdgeSupport = std::vector<std::uint8_t>;

// Marks the pixels along the edge that contour points lie next to (within `tolerance` pixels of
// its line), closes gaps of a pixel or two between them, and then leaves out `clearance` pixels
// next to each place where the contour leaves the edge, so that the samples kept stay clear of
// whatever interrupted it.
void ContourSupport(const std::vector<cv::Point2d>& near, const EdgeFrame& edge, double tolerance,
                    int clearance, EdgeSupport& support);

}  // namespace pemko::detail

#endif  // PEMKO_REFINE_EDGE_SUPPORT_H
