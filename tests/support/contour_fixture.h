// Hand-made contours and sequences for tests of the contour and quad code.
#ifndef PEMKO_TESTS_SUPPORT_CONTOUR_FIXTURE_H
#define PEMKO_TESTS_SUPPORT_CONTOUR_FIXTURE_H

#include <opencv2/core/core_c.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "pemko.h"

namespace pemko::test {

// Every pixel of the closed polygon through `vertices`, in order, starting at vertex 0, with
// 8-connected steps as cvFindContours' CV_CHAIN_APPROX_NONE lists them. Vertex k of the polygon
// is found in the outline at the index returned in `vertexIndices` (if given).
inline std::vector<CvPoint> PolygonOutline(const std::vector<CvPoint>& vertices,
                                           std::vector<int>* vertexIndices = nullptr) {
  std::vector<CvPoint> outline;
  if (vertexIndices) vertexIndices->clear();
  const size_t n = vertices.size();
  for (size_t k = 0; k < n; ++k) {
    const CvPoint a = vertices[k];
    const CvPoint b = vertices[(k + 1) % n];
    if (vertexIndices) vertexIndices->push_back(static_cast<int>(outline.size()));
    const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    for (int s = 0; s < steps; ++s) {
      // Points of the segment a->b at whole-pixel steps along its major axis; b itself opens
      // the next side.
      const double t = static_cast<double>(s) / steps;
      outline.push_back(cvPoint(static_cast<int>(std::lround(a.x + t * (b.x - a.x))),
                                static_cast<int>(std::lround(a.y + t * (b.y - a.y)))));
    }
  }
  return outline;
}

// Owns a memory storage; builds contours, segment lists and quad sequences in it.
class ContourFixture {
 public:
  ContourFixture() : storage_(cvCreateMemStorage(0)) {}
  ~ContourFixture() { cvReleaseMemStorage(&storage_); }
  ContourFixture(const ContourFixture&) = delete;
  ContourFixture& operator=(const ContourFixture&) = delete;

  CvMemStorage* storage() const { return storage_; }

  CvSeq* MakeContour(const std::vector<CvPoint>& points) {
    CvSeq* seq = cvCreateSeq(CV_SEQ_ELTYPE_POINT | CV_SEQ_KIND_CURVE | CV_SEQ_FLAG_CLOSED,
                             sizeof(CvContour), sizeof(CvPoint), storage_);
    for (const CvPoint& p : points) cvSeqPush(seq, &p);
    return seq;
  }

  // As MakeContour, but spread over sequence blocks of at most `blockPoints` points, as long
  // contours that cross a storage block are.
  CvSeq* MakeFragmentedContour(const std::vector<CvPoint>& points, int blockPoints) {
    CvSeq* seq = cvCreateSeq(CV_SEQ_ELTYPE_POINT | CV_SEQ_KIND_CURVE | CV_SEQ_FLAG_CLOSED,
                             sizeof(CvContour), sizeof(CvPoint), storage_);
    cvSetSeqBlockSize(seq, blockPoints);
    for (const CvPoint& p : points) {
      cvSeqPush(seq, &p);
      // Taking storage right behind the block keeps the sequence from growing it in place.
      cvMemStorageAlloc(storage_, 16);
    }
    return seq;
  }

  CvSeq* NewIntSeq() { return cvCreateSeq(0, sizeof(CvSeq), sizeof(int), storage_); }

  CvSeq* MakeIntSeq(const std::vector<int>& values) {
    CvSeq* seq = NewIntSeq();
    for (int v : values) cvSeqPush(seq, &v);
    return seq;
  }

  CvSeq* NewQuadSeq() { return cvCreateSeq(0, sizeof(CvSeq), sizeof(Quad), storage_); }

  static std::vector<int> ToVector(const CvSeq* seq) {
    std::vector<int> values(static_cast<size_t>(seq->total));
    for (int i = 0; i < seq->total; ++i) values[i] = *reinterpret_cast<const int*>(cvGetSeqElem(seq, i));
    return values;
  }

  static std::vector<Quad> QuadsOf(const CvSeq* seq) {
    std::vector<Quad> quads;
    for (int i = 0; i < seq->total; ++i) quads.push_back(*reinterpret_cast<const Quad*>(cvGetSeqElem(seq, i)));
    return quads;
  }

 private:
  CvMemStorage* storage_;
};

}  // namespace pemko::test

#endif  // PEMKO_TESTS_SUPPORT_CONTOUR_FIXTURE_H
