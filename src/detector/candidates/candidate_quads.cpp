// Candidate quads: the frame binarised so that dark borders become foreground, every contour
// offered to one of the two quad finders, and every quad refined and turned clockwise.
#include "detector/candidates/candidates.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <cmath>
#include <memory>
#include <vector>

#include "detector/candidates/callers_thread.h"
#include "detector/candidates/contour_bounds.h"
#include "detector/candidates/contour_tracing.h"
#include "detector/candidates/grey_conversion.h"
#include "detector/candidates/local_mean_threshold.h"
#include "geometry/contour_points.h"
#include "geometry/contour_segmentation.h"
#include "geometry/polygon_approximation.h"

namespace pemko::detail {

namespace {

// Local mean threshold over a neighbourhood wider than a marker's border at the sizes the
// detector is meant for; a pixel must be this much darker than the mean to count as foreground.
constexpr int kThresholdBlockSize = 31;
constexpr int kThresholdOffset = 5;
// Douglas-Peucker tolerance as a fraction of the contour's perimeter.
constexpr double kApproximationAccuracy = 0.035;

void Binarise(const IplImage* frame, CvMat* grayImage, CvMat* binaryImage, bool inBands,
              ThresholdBuffers& buffers) {
  FrameToGrey(frame, grayImage);
  BinariseBelowLocalMean(grayImage, binaryImage, kThresholdBlockSize, kThresholdOffset, inBands,
                         buffers);
}

CvSeq* CreateSeq(int elementSize, CvMemStorage* storage) {
  return cvCreateSeq(0, sizeof(CvSeq), elementSize, storage);
}

// The approximation's vertices are contour points; a point the contour passes twice takes its
// first index.
int FirstIndexOf(CvSeq* contour, const CvPoint& point) {
  int index = -1;
  cvSeqSearch(contour, &point, nullptr, 0, &index);
  return index;
}

// OpenCV's measures of the polygon, read through a matrix header over the four vertices.
bool IsAcceptedQuadrilateral(CvPoint* vertices, double minArea) {
  CvMat polygon = cvMat(1, 4, CV_32SC2, vertices);
  return std::fabs(cvContourArea(&polygon, CV_WHOLE_SEQ, 0)) > minArea &&
         cvCheckContourConvexity(&polygon) != 0;
}

void AppendQuadFromPolygon(CvSeq* contour, const CvPoint* vertices,
                           const QuadThresholds& thresholds, CvSeq* quads) {
  Corner corners[4];
  for (int k = 0; k < 4; ++k) {
    corners[k] = Corner(&vertices[k], FirstIndexOf(contour, vertices[k]), EDGE_COMPLETE, -1);
  }
  const Quad quad = MakeQuad(contour, corners, thresholds);
  if (quad.GetQuality()->isValid) cvSeqPush(quads, &quad);
}

struct ScannerEnd {
  void operator()(CvContourScanner scanner) const { cvEndFindContours(&scanner); }
};

}  // namespace

// Most contours of a frame are too small, and their bounding box shows it as soon as they are
// traced: each is dropped there and then, so that its memory is reused for the next one instead
// of growing the storage by tens of thousands of contours on a noisy frame.
CvSeq* FindContoursThatCanHoldAQuad(CvMat* binaryImage, CvMemStorage* storage, double minArea,
                                    std::vector<CvPoint>& points) {
#if PEMKO_FAST_CONTOURS
  return TraceContours(binaryImage, storage, minArea, points);
#else
  (void)points;
  // The scanner is freed even when OpenCV throws half way.
  CvContourScanner started = nullptr;
  OnCallersThread([&] {
    started = cvStartFindContours(binaryImage, storage, sizeof(CvContour), CV_RETR_LIST,
                                  CV_CHAIN_APPROX_NONE, cvPoint(0, 0));
  });
  std::unique_ptr<_CvContourScanner, ScannerEnd> scanner(started);
  while (CvSeq* contour = cvFindNextContour(scanner.get())) {
    if (!BoundingBoxCanHold(contour, minArea)) {
      cvSubstituteContour(scanner.get(), nullptr);
    }
  }
  CvContourScanner finished = scanner.release();
  return cvEndFindContours(&finished);
#endif
}

void AppendSegmentQuads(const CvSeq* contour, CvSeq* segments, CvSeq* prunedSegments,
                        CvSeq* quads, const CandidateSearchSettings& settings,
                        Workspace& workspace) {
  // Small contours never make a valid quad; keeping them out spares the costly segmentation.
  if (!(cvContourArea(contour, CV_WHOLE_SEQ, 0) > settings.quad.minArea)) return;
  FindLineSegmentsInContour(contour, segments, settings.maxSegmentDeviation,
                            workspace.contourPoints);
  RemoveUnnecessarySegments(contour, segments, prunedSegments, settings.shortSegmentLength,
                            settings.shortSegmentMergeAngle, settings.longSegmentMergeAngle,
                            workspace.pruning);
  FindQuads(contour, prunedSegments, quads, settings.imageSize, settings.quad,
            workspace.breakpoints);
}

void AppendApproximatedQuad(CvSeq* contour, CvSeq* quads, const QuadThresholds& thresholds,
                            Workspace& workspace) {
  std::vector<CvPoint>& polygon = workspace.polygon;
  const double accuracy = kApproximationAccuracy * ContourPerimeter(contour);
  if (!ApproximateContour(contour, accuracy, 4, polygon, workspace.contourPoints,
                          workspace.polygonStack) ||
      polygon.size() != 4 || !IsAcceptedQuadrilateral(polygon.data(), thresholds.minArea))
    return;
  AppendQuadFromPolygon(contour, polygon.data(), thresholds, quads);
}

void RefineAndOrientQuads(CvSeq* quads, RefinementBuffers& buffers) {
  for (int i = 0; i < quads->total; ++i) {
    Quad* quad = reinterpret_cast<Quad*>(cvGetSeqElem(quads, i));
    // Refinement walks the contour from corner to corner in the builders' order, so it has to
    // come before the reordering.
    QuadAccess::RefineEdges(*quad, buffers);
    quad->OrderCorners(true);
  }
}

}  // namespace pemko::detail

namespace pemko {

detail::CandidateSearchSettings Detector::CandidateSettings() const {
  return {maxSegmentDeviation,   shortSegmentLength, shortSegmentMergeAngle,
          longSegmentMergeAngle, imageSize,          detail::ClassWideQuadThresholds(),
          parallelBinarisation};
}

// The grey image stays for code reading; the binary one is overwritten by the contour search.
CvSeq* Detector::QuadsInImage(void* image, bool useSegments,
                              const detail::CandidateSearchSettings& settings) {
  detail::Binarise(static_cast<const IplImage*>(image), grayImage, binaryImage,
                   settings.parallelBinarisation, workspace->threshold);

  CvSeq* segments = detail::CreateSeq(sizeof(int), storage);
  CvSeq* prunedSegments = detail::CreateSeq(sizeof(int), storage);
  CvSeq* quads = detail::CreateSeq(sizeof(Quad), storage);

  for (CvSeq* contour = detail::FindContoursThatCanHoldAQuad(
           binaryImage, storage, settings.quad.minArea, workspace->tracedBorder);
       contour != nullptr; contour = contour->h_next) {
    if (useSegments) {
      detail::AppendSegmentQuads(contour, segments, prunedSegments, quads, settings, *workspace);
    } else {
      detail::AppendApproximatedQuad(contour, quads, settings.quad, *workspace);
    }
  }

  detail::RefineAndOrientQuads(quads, workspace->refinement);
  return quads;
}

}  // namespace pemko
