// Contour segmentation over a buffer that the caller keeps from contour to contour.
#ifndef PEMKO_GEOMETRY_CONTOUR_SEGMENTATION_H
#define PEMKO_GEOMETRY_CONTOUR_SEGMENTATION_H

#include <opencv2/core/core_c.h>

#include <vector>

namespace pemko::detail {

// FindLineSegmentsInContour; `contourPoints` receives the points of a contour spread over
// several storage blocks.
void FindLineSegmentsInContour(const CvSeq* contour, CvSeq* segments, double threshold,
                               std::vector<CvPoint>& contourPoints);

}  // namespace pemko::detail

#endif  // PEMKO_GEOMETRY_CONTOUR_SEGMENTATION_H
