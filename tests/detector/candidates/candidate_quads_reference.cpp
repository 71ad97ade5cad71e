/*
 * Turns a frame into candidate quads with plain OpenCV calls, one contour at a time. The frame is
 * made grey, then binary, then traced into contours; each contour takes either the polygon or the
 * segment path, and both append to one quad sequence that is refined after the last contour. The
 * sequences live in the caller's storage, so the returned quads last only until it is cleared.
 */
#include "detector/candidates/candidate_quads_reference.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <cmath>

namespace pemko::test {

namespace {

void ApproximatedQuad(CvSeq* contour, CvMemStorage* storage, CvSeq* quads) {
  const double perimeter = cvArcLength(contour, CV_WHOLE_SEQ, 1);
  // The tolerance grows with the outline: a perimeter of 400 pixels allows a deviation of 14.
  CvSeq* polygon =
      cvApproxPoly(contour, sizeof(CvContour), storage, CV_POLY_APPROX_DP, 0.035 * perimeter, 0);
  if (polygon->total == 4 &&
      std::fabs(cvContourArea(polygon, CV_WHOLE_SEQ, 0)) > Quad::minQuadArea &&
      cvCheckContourConvexity(polygon) != 0) {
    Corner corners[4];
    for (int k = 0; k < 4; ++k) {
      const CvPoint* vertex = reinterpret_cast<const CvPoint*>(cvGetSeqElem(polygon, k));
      int index = -1;
      // The approximation keeps only points of the contour, so an exact match finds each vertex;
      // where the contour passes a pixel twice, the first index wins.
      for (int i = 0; i < contour->total && index < 0; ++i) {
        const CvPoint* p = reinterpret_cast<const CvPoint*>(cvGetSeqElem(contour, i));
        if (p->x == vertex->x && p->y == vertex->y) index = i;
      }
      corners[k] = Corner(vertex, index, EDGE_COMPLETE, -1);
    }
    const Quad quad(contour, corners);
    if (quad.GetQuality()->isValid) cvSeqPush(quads, &quad);
  }
  cvClearSeq(polygon);
}

void SegmentQuads(const CvSeq* contour, CvSeq* segments, CvSeq* prunedSegments, CvSeq* quads,
                  const detail::CandidateSearchSettings& settings) {
  // An area equal to the minimum is rejected too.
  if (!(cvContourArea(contour, CV_WHOLE_SEQ, 0) > Quad::minQuadArea)) return;
  FindLineSegmentsInContour(contour, segments, settings.maxSegmentDeviation);
  RemoveUnnecessarySegments(contour, segments, prunedSegments, settings.shortSegmentLength,
                            settings.shortSegmentMergeAngle, settings.longSegmentMergeAngle);
  FindQuads(contour, prunedSegments, quads, settings.imageSize);
}

}  // namespace

CvSeq* ReferenceCandidateQuads(const IplImage* frame, CvMat* grayImage, CvMat* binaryImage,
                               CvMemStorage* storage,
                               const detail::CandidateSearchSettings& settings,
                               bool useSegments) {
  cvCvtColor(frame, grayImage, CV_BGR2GRAY);
  // Inverted, so dark is foreground: with a neighbourhood mean of 100, grey values up to 95 become
  // 255.
  cvAdaptiveThreshold(grayImage, binaryImage, 255, CV_ADAPTIVE_THRESH_MEAN_C,
                      CV_THRESH_BINARY_INV, 31, 5);
  CvSeq* segments = cvCreateSeq(0, sizeof(CvSeq), sizeof(int), storage);
  CvSeq* prunedSegments = cvCreateSeq(0, sizeof(CvSeq), sizeof(int), storage);
  CvSeq* quads = cvCreateSeq(0, sizeof(CvSeq), sizeof(Quad), storage);
  CvSeq* first = nullptr;
  // The flat list holds hole borders as well as outer ones, so following h_next reaches both.
  cvFindContours(binaryImage, storage, &first, sizeof(CvContour), CV_RETR_LIST,
                 CV_CHAIN_APPROX_NONE, cvPoint(0, 0));
  for (CvSeq* contour = first; contour != nullptr; contour = contour->h_next) {
    if (useSegments) {
      SegmentQuads(contour, segments, prunedSegments, quads, settings);
    } else {
      ApproximatedQuad(contour, storage, quads);
    }
  }
  detail::RefinementBuffers buffers;
  detail::RefineAndOrientQuads(quads, buffers);
  return quads;
}

}  // namespace pemko::test
