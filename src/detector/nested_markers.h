// A marker whose black frame is wider than about half the adaptive threshold's block comes out
// of the threshold hollow: the frame gets a second, inner boundary that decodes to the same id
// as the outer one. These helpers find and drop such inner copies.
#ifndef PEMKO_DETECTOR_NESTED_MARKERS_H
#define PEMKO_DETECTOR_NESTED_MARKERS_H

#include <opencv2/core/core_c.h>

#include <vector>

#include "pemko.h"

namespace pemko::detail {

// True when the centre of `inner` (the mean of its corners) lies strictly inside the convex
// outline `outer` (its corners in outline order, either turning sense).
bool CentreInsideOutline(const CvPoint2D32f inner[4], const CvPoint2D32f outer[4]);

// Drops every marker whose centre lies inside the outline of a larger marker of the list with the
// same id; the outer one stays. The inner copy's quad may poke out of the outer one where an
// occluder or noise bent its outline, but not at its centre. The others keep their order.
void DropNestedMarkers(std::vector<Marker>& markers);

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_NESTED_MARKERS_H
