// Candidate marker outlines of one frame: binarisation, contours, and quads found in them by
// straight segments or by polygon approximation, refined and turned clockwise.
#ifndef PEMKO_DETECTOR_CANDIDATES_CANDIDATES_H
#define PEMKO_DETECTOR_CANDIDATES_CANDIDATES_H

#include <opencv2/core/core_c.h>

#include <vector>

#include "detector/workspace.h"
#include "pemko.h"
#include "quad/quad_thresholds.h"

namespace pemko::detail {

// Everything the search reads of its detector, taken once when a detection call starts.
struct CandidateSearchSettings {
  double maxSegmentDeviation;    // pixels, for contour segmentation
  double shortSegmentLength;     // pixels, for segment pruning
  double shortSegmentMergeAngle;  // degrees
  double longSegmentMergeAngle;   // degrees
  CvPoint imageSize;             // bounds for rebuilt corners
  QuadThresholds quad;           // the class-wide Quad thresholds as the call found them
  bool parallelBinarisation = false;  // threshold on OpenCV's thread pool, not the caller's thread
};

// The contours of the binary image (0 and 255) that can hold a quad of `minArea` (see
// BoundingBoxCanHold), outer and hole contours alike, in one list linked by h_next in the order
// cvFindContours gives them; null when there is none. The contours are made in `storage`; the
// image is overwritten. They are traced by TraceContours where the build found it exact, by
// OpenCV's contour scanner otherwise; `points` is the tracing's scratch.
CvSeq* FindContoursThatCanHoldAQuad(CvMat* binaryImage, CvMemStorage* storage, double minArea,
                                    std::vector<CvPoint>& points);

// Segment path for one contour: appends the quads assembled from its pruned segment list.
// `segments` and `prunedSegments` are int lists reused from contour to contour.
void AppendSegmentQuads(const CvSeq* contour, CvSeq* segments, CvSeq* prunedSegments,
                        CvSeq* quads, const CandidateSearchSettings& settings,
                        Workspace& workspace);

// Approximation path for one contour: appends one quad when the contour simplifies to a valid
// convex quadrilateral.
void AppendApproximatedQuad(CvSeq* contour, CvSeq* quads, const QuadThresholds& thresholds,
                            Workspace& workspace);

// Refines every quad's corners on its contour, then makes its outline clockwise on the image.
void RefineAndOrientQuads(CvSeq* quads, RefinementBuffers& buffers);

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_CANDIDATES_CANDIDATES_H
