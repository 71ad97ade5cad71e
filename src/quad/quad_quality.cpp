// Scoring of a quad: area, edge-length and angle tests, then the category and the length of
// outline that the contour backs.
#include <cmath>

#include "pemko.h"

namespace pemko {
namespace {

// Every interior angle must lie within [25 deg, 155 deg].
const double kMaxAngleCosine = std::cos(0.4363323129985824);
const double kMinAngleCosine = std::cos(2.705260340591211);

CvPoint2D32f Difference(const CvPoint2D32f& to, const CvPoint2D32f& from) {
  return {to.x - from.x, to.y - from.y};
}

CvPoint2D32f Reversed(const CvPoint2D32f& v) { return {-v.x, -v.y}; }

// The contour point at `index`, or null when there is none. cvGetSeqElem would read -1 as the
// last point and fail on an index beyond the end, so only 0 ... total - 1 are accepted.
const CvPoint* ContourPoint(const CvSeq* contour, int index) {
  if (contour == nullptr || index < 0 || index >= contour->total) return nullptr;
  return reinterpret_cast<const CvPoint*>(cvGetSeqElem(contour, index));
}

// Distance between two contour points; false when either does not exist.
bool ContourDistance(const CvSeq* contour, int from, int to, double* distance) {
  const CvPoint* a = ContourPoint(contour, from);
  const CvPoint* b = ContourPoint(contour, to);
  if (a == nullptr || b == nullptr) return false;
  *distance = euclideanDistance(a, b);
  return true;
}

// Partial edges count only where the contour runs along them, which the builders record in
// the corners' contour and break indices. A quad built by hand without a contour, or with
// indices that name no contour point, has no measurable support and cannot be scored.
bool SupportedPerimeter(const CvSeq* contour, const Corner* corners, QuadCategory category,
                        const double* lengths, double* perimeter) {
  const double fullPerimeter = lengths[0] + lengths[1] + lengths[2] + lengths[3];
  if (category == QUAD_ONE_PARTIAL_EDGE) {
    double gap = 0;
    if (!ContourDistance(contour, corners[0].breakIndex, corners[3].breakIndex, &gap)) {
      return false;
    }
    *perimeter = fullPerimeter - gap;
    return true;
  }
  if (category == QUAD_TWO_PARTIAL_EDGES) {
    double firstRun = 0;
    double closingRun = 0;
    if (!ContourDistance(contour, corners[1].contourIndex, corners[0].breakIndex, &firstRun) ||
        !ContourDistance(contour, corners[3].contourIndex, corners[3].breakIndex, &closingRun)) {
      return false;
    }
    *perimeter = firstRun + lengths[1] + lengths[2] + closingRun;
    return true;
  }
  *perimeter = fullPerimeter;
  return true;
}

}  // namespace

QuadQuality::QuadQuality()
    : isValid(false), supportedPerimeter(0.0), squaredCosineSum(0.0),
      category(QUAD_UNCLASSIFIED) {}

QuadQuality::QuadQuality(bool isValid, double supportedPerimeter, double squaredCosineSum,
                         QuadCategory category)
    : isValid(isValid), supportedPerimeter(supportedPerimeter),
      squaredCosineSum(squaredCosineSum), category(category) {}

QuadCategory Quad::SetQuadCategory() const {
  int partialEdges = 0;
  for (const Corner& corner : corners) {
    if (corner.edgeCategory == EDGE_PARTIAL) ++partialEdges;
  }
  switch (partialEdges) {
    case 0: return QUAD_COMPLETE;
    case 1: return QUAD_ONE_PARTIAL_EDGE;
    case 2: return QUAD_TWO_PARTIAL_EDGES;
    default: return QUAD_UNCLASSIFIED;
  }
}

// The tests are written so that a NaN fails them.
void Quad::DetermineQuality(double minArea, double minEdgeLength) {
  quality = QuadQuality();
  if (!(GetArea() >= minArea)) return;

  CvPoint2D32f edges[4];
  double lengths[4];
  for (int i = 0; i < 4; ++i) {
    edges[i] = Difference(corners[(i + 1) % 4].point, corners[i].point);
    lengths[i] = euclideanNorm(edges[i]);
    if (!(lengths[i] >= minEdgeLength)) return;
  }

  double squaredCosineSum = 0.0;
  for (int i = 0; i < 4; ++i) {
    const double angleCosine = cosine(edges[i], Reversed(edges[(i + 3) % 4]));
    if (!(angleCosine >= kMinAngleCosine && angleCosine <= kMaxAngleCosine)) return;
    squaredCosineSum += angleCosine * angleCosine;
  }

  const QuadCategory category = SetQuadCategory();
  double supportedPerimeter = 0.0;
  if (!SupportedPerimeter(contour, corners, category, lengths, &supportedPerimeter)) return;
  quality = QuadQuality(true, supportedPerimeter, squaredCosineSum, category);
}

}  // namespace pemko
