/*
 * Builds corners from nothing, from a float point or from an integer contour point.
 */
#include "pemko.h"

namespace pemko {

Corner::Corner() : point{0, 0}, contourIndex(0), edgeCategory(EDGE_COMPLETE), breakIndex(-1) {}

Corner::Corner(const CvPoint2D32f& point, int contourIndex, EdgeCategory edgeCategory,
               int breakIndex)
    : point(point), contourIndex(contourIndex), edgeCategory(edgeCategory),
      breakIndex(breakIndex) {}

// Reads through the pointer, which must not be null; float coordinates leave room for later
// sub-pixel refinement.
Corner::Corner(const CvPoint* point, int contourIndex, EdgeCategory edgeCategory, int breakIndex)
    : point{static_cast<float>(point->x), static_cast<float>(point->y)},
      contourIndex(contourIndex), edgeCategory(edgeCategory), breakIndex(breakIndex) {}

}  // namespace pemko
