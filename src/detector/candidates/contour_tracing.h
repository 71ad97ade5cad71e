// The contours of the frame's binary image, traced on the caller's thread without OpenCV's
// contour scanner: most contours of a frame are too small for a quad, and here they cost only
// their tracing, not a sequence, a bounding-box pass and a storage rollback each.
#ifndef PEMKO_DETECTOR_CANDIDATES_CONTOUR_TRACING_H
#define PEMKO_DETECTOR_CANDIDATES_CONTOUR_TRACING_H

#include <opencv2/core/core_c.h>

#include <vector>

namespace pemko::detail {

// The contours that cvFindContours(binary, storage, &first, sizeof(CvContour), CV_RETR_LIST,
// CV_CHAIN_APPROX_NONE, cvPoint(0, 0)) gives, bit for bit (points, flags, boxes and the order of
// the h_next list), less those whose box cannot hold `minArea` (see BoxCanHold); null when none
// is left. `binary` is a one-channel 8-bit image of 0 and 255, as the threshold writes it, and is
// overwritten as OpenCV's search overwrites it: its outermost rows and columns count as
// background. `points` is scratch kept by the caller across frames.
CvSeq* TraceContours(CvMat* binary, CvMemStorage* storage, double minArea,
                     std::vector<CvPoint>& points);

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_CANDIDATES_CONTOUR_TRACING_H
