// Corners traced on a binary outline's boundary pixels lie inside the marker: the pixels' centres
// are where the outline is traced, and the edge runs along their outer sides.
#ifndef PEMKO_MARKER_TRACED_OUTLINE_H
#define PEMKO_MARKER_TRACED_OUTLINE_H

#include <opencv2/core/core_c.h>

namespace pemko {

// The corners of the outline whose edges run along the outer sides of the boundary pixels that
// the quad through `traced` was fitted to: each edge line moved outwards by half the pixel's
// extent across it (half a pixel for an edge along an image axis, a third of a pixel at 45
// degrees), the corners at the moved lines' intersections. A corner whose lines are parallel
// stays as traced, and all do when two corners coincide.
void CornersOnTheOutline(const CvPoint2D32f traced[4], CvPoint2D32f outline[4]);

}  // namespace pemko

#endif  // PEMKO_MARKER_TRACED_OUTLINE_H
