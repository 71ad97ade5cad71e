// A contour's segment list as the closed polygon of its chords, breakpoints circled.
#include <opencv2/imgproc/imgproc_c.h>

#include "pemko.h"

namespace pemko {

namespace {

constexpr int kBreakpointRadius = 5;

// The segment list holds int indices into the contour, not points, so `contour` must be the
// unchanged sequence the list was computed from.
CvPoint Breakpoint(const CvSeq* contour, const CvSeq* segments, int i) {
  const int index = *reinterpret_cast<const int*>(cvGetSeqElem(segments, i));
  return *reinterpret_cast<const CvPoint*>(cvGetSeqElem(contour, index));
}

}  // namespace

void DrawSegmentedContour(void* image, const CvSeq* contour, const CvSeq* segments,
                          const CvScalar& segmentColor, const CvScalar& startColor) {
  // An empty list, which FindLineSegmentsInContour leaves when it finds no segmentation, draws
  // nothing.
  const int count = segments->total;
  for (int i = 0; i < count; ++i) {
    const CvPoint from = Breakpoint(contour, segments, i);
    // The modulo closes the polygon: with four breakpoints, i = 3 joins breakpoint 3 to 0.
    const CvPoint to = Breakpoint(contour, segments, (i + 1) % count);
    cvCircle(image, from, kBreakpointRadius, i == 0 ? startColor : segmentColor, 1, 8, 0);
    cvLine(image, from, to, segmentColor, 1, 8, 0);
  }
}

}  // namespace pemko
