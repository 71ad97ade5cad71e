// Random access to the points of a contour without a cvGetSeqElem per point.
#ifndef PEMKO_GEOMETRY_CONTOUR_POINTS_H
#define PEMKO_GEOMETRY_CONTOUR_POINTS_H

#include <opencv2/core/core_c.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pemko::detail {

// The points of a contour as one array. A contour that lies in a single sequence block is read
// in place; one spread over several blocks (long contours that crossed a storage block) is
// copied once into `scratch`, which the caller keeps across calls so that the copy does not
// allocate per contour. The view is valid while the contour and `scratch` stay untouched.
class ContourPoints {
 public:
  ContourPoints(const CvSeq* contour, std::vector<CvPoint>& scratch) : size_(contour->total) {
    if (size_ == 0) return;
    if (contour->first->next == contour->first) {
      points_ = reinterpret_cast<const CvPoint*>(contour->first->data);
      return;
    }
    scratch.resize(static_cast<size_t>(size_));
    cvCvtSeqToArray(contour, scratch.data(), CV_WHOLE_SEQ);
    points_ = scratch.data();
  }

  int size() const { return size_; }
  const CvPoint* data() const { return points_; }
  // i in 0 .. size() - 1, unchecked.
  const CvPoint& operator[](int i) const { return points_[i]; }

 private:
  const CvPoint* points_ = nullptr;
  int size_;
};

// Whether points[0 .. count - 1] span less than 2^bits on both axes.
inline bool SpreadBelow(const CvPoint* points, int count, int bits) {
  if (count == 0) return true;
  int minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
  for (int i = 1; i < count; ++i) {
    minX = std::min(minX, points[i].x);
    maxX = std::max(maxX, points[i].x);
    minY = std::min(minY, points[i].y);
    maxY = std::max(maxY, points[i].y);
  }
  const std::int64_t limit = std::int64_t{1} << bits;
  return std::int64_t{maxX} - minX < limit && std::int64_t{maxY} - minY < limit;
}

}  // namespace pemko::detail

#endif  // PEMKO_GEOMETRY_CONTOUR_POINTS_H
