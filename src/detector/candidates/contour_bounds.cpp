#include "detector/candidates/contour_bounds.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <cmath>

namespace pemko::detail {

bool BoundingBoxCanHold(const CvSeq* contour, double area) {
  return BoxCanHold(reinterpret_cast<const CvContour*>(contour)->rect, area);
}

bool BoxCanHold(const CvRect& box, double area) {
  return static_cast<double>(box.width - 1) * (box.height - 1) > area;
}

double ClosedContourLength(const CvSeq* contour) {
  if (contour->total < 2) return cvArcLength(contour, CV_WHOLE_SEQ, 1);
  // Walk the sequence's blocks in place, starting with the step from the last point back to the
  // first. A step of squared length 1 is straight, 2 diagonal; anything else is flagged.
  const CvSeqBlock* last = contour->first->prev;
  CvPoint previous = reinterpret_cast<const CvPoint*>(last->data)[last->count - 1];
  long diagonal = 0;
  unsigned other = 0;
  const CvSeqBlock* block = contour->first;
  do {
    const CvPoint* points = reinterpret_cast<const CvPoint*>(block->data);
    for (int i = 0; i < block->count; ++i) {
      const int dx = points[i].x - previous.x;
      const int dy = points[i].y - previous.y;
      const unsigned squared = static_cast<unsigned>(dx * dx + dy * dy);
      diagonal += squared >> 1;
      other |= static_cast<unsigned>(squared - 1 > 1u);
      previous = points[i];
    }
    block = block->next;
  } while (block != contour->first);
  if (other != 0) return cvArcLength(contour, CV_WHOLE_SEQ, 1);
  const long straight = contour->total - diagonal;
  return static_cast<double>(straight) + static_cast<double>(diagonal) * std::sqrt(2.0f);
}

double ContourPerimeter(const CvSeq* contour) {
#if PEMKO_FAST_ARC_LENGTH
  return ClosedContourLength(contour);
#else
  return cvArcLength(contour, CV_WHOLE_SEQ, 1);
#endif
}

}  // namespace pemko::detail
