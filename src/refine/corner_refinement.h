// Sub-pixel corners from the grey image: each edge of a quad refitted to the midpoints of the
// black-to-white transition across it, wherever the contour backs it, and each corner moved to
// the intersection of its two edges' lines.
#ifndef PEMKO_REFINE_CORNER_REFINEMENT_H
#define PEMKO_REFINE_CORNER_REFINEMENT_H

#include <opencv2/core/core_c.h>

#include "refine/lens.h"

namespace pemko::detail {

// `corners` are the quad's corners in outline order (either way round) as the contour placed
// them; `grey` the 8-bit one-channel frame. The edge lines are fitted where `lens` makes them
// straight. An edge without enough consistent samples keeps the line through its two corners,
// and a corner that would move implausibly far stays put.
void RefineCornersOnGrey(const CvMat* grey, const CvSeq* contour, const CvPoint2D32f corners[4],
                         const Lens& lens, CvPoint2D32f refined[4]);

// The farthest RefineCornersOnGrey moves any corner of a quad with these corners.
double LargestRefinementShift(const CvPoint2D32f corners[4]);

}  // namespace pemko::detail

#endif  // PEMKO_REFINE_CORNER_REFINEMENT_H
