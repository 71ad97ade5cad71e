// The quad record: construction, area, access and corner order.
#include "pemko.h"

namespace pemko {

double Quad::minQuadArea = 1000.0;
double Quad::minQuadEdgeLength = 35.0;

Quad::Quad(const CvSeq* sourceContour, const Corner* sourceCorners)
    : Quad(sourceContour, sourceCorners, minQuadArea, minQuadEdgeLength) {}

Quad::Quad(const CvSeq* sourceContour, const Corner* sourceCorners, double minArea,
           double minEdgeLength)
    : corners{sourceCorners[0], sourceCorners[1], sourceCorners[2], sourceCorners[3]},
      contour(sourceContour) {
  DetermineQuality(minArea, minEdgeLength);
}

double Quad::GetArea() const {
  return quadArea(corners[0].point, corners[1].point, corners[2].point, corners[3].point);
}

const Corner* Quad::GetCorner(int i) const { return &corners[i]; }

const QuadQuality* Quad::GetQuality() const { return &quality; }

// A positive turn from the first edge to the second is clockwise on the image (y down).
// Swapping corners 1 and 3 walks the same outline the other way round from corner 0.
void Quad::OrderCorners(bool clockwise) {
  const CvPoint2D32f& c0 = corners[0].point;
  const CvPoint2D32f& c1 = corners[1].point;
  const CvPoint2D32f& c2 = corners[2].point;
  const CvPoint2D32f firstEdge{c1.x - c0.x, c1.y - c0.y};
  const CvPoint2D32f secondEdge{c2.x - c1.x, c2.y - c1.y};
  const bool isClockwise = crossProduct(firstEdge, secondEdge) > 0;
  if (isClockwise != clockwise) {
    const Corner swapped = corners[1];
    corners[1] = corners[3];
    corners[3] = swapped;
  }
}

}  // namespace pemko
