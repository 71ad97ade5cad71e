// Douglas-Peucker on a closed contour in OpenCV's order of work: a first chord between two
// points far apart, then every run of the contour split at its point farthest from its chord
// until all lie within the tolerance, then a pass that drops vertices on nearly straight lines.
// Ties go to the first point in OpenCV's walking order and the tolerance tests are OpenCV's own
// in double. The distances are integers: with a spread below 2^15 every squared distance and
// cross product stays below 2^31, and each equals the double OpenCV computes.
#include "geometry/polygon_approximation.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "geometry/contour_points.h"

namespace pemko::detail {

namespace {

using Slice = PolygonSlice;

// The first point of a scan whose measure is the largest, above zero.
struct Farthest {
  int index;
  std::int32_t measure;
};

// Points per block of a scan: a few vector iterations, and little to walk again.
constexpr int kBlock = 32;

// Raises `farthest` to the first point of points[from, to) whose measure is the largest, when
// that beats it. The largest of each block comes from a loop GCC vectorises, which a search
// for the first largest defeats; only the block that holds the winner is walked again.
template <class Measure>
void ScanFirstLargest(const CvPoint* points, int from, int to, const Measure& measure,
                      Farthest& farthest) {
  int winningBlock = -1;
  std::int32_t largest = farthest.measure;
  for (int block = from; block < to; block += kBlock) {
    const int end = std::min(block + kBlock, to);
    std::int32_t blockLargest = 0;
    for (int i = block; i < end; ++i) blockLargest = std::max(blockLargest, measure(points[i]));
    if (blockLargest > largest) {
      largest = blockLargest;
      winningBlock = block;
    }
  }
  if (winningBlock < 0) return;
  int i = winningBlock;
  while (measure(points[i]) != largest) ++i;
  farthest = {i, largest};
}

std::int64_t SquaredDistance(const CvPoint& a, const CvPoint& b) {
  const std::int64_t dx = b.x - a.x;
  const std::int64_t dy = b.y - a.y;
  return dx * dx + dy * dy;
}

void ScanDistance(const CvPoint* points, int from, int to, const CvPoint& origin,
                  Farthest& farthest) {
  const auto squaredDistance = [origin](const CvPoint& p) {
    const std::int32_t dx = p.x - origin.x;
    const std::int32_t dy = p.y - origin.y;
    return dx * dx + dy * dy;
  };
  ScanFirstLargest(points, from, to, squaredDistance, farthest);
}

// |cross product| of (p - origin) with the chord (dx, dy): the distance from the chord's line
// times the chord's length.
void ScanChordDistance(const CvPoint* points, int from, int to, const CvPoint& origin,
                       std::int32_t dx, std::int32_t dy, Farthest& farthest) {
  const auto chordDistance = [origin, dx, dy](const CvPoint& p) {
    return std::abs((p.y - origin.y) * dx - (p.x - origin.x) * dy);
  };
  ScanFirstLargest(points, from, to, chordDistance, farthest);
}

// Three rounds of "the point farthest from the start, then start from there": the last start
// and its farthest point. `index` stays put when all points coincide.
Farthest FirstChord(const CvPoint* points, int count, int& start) {
  Farthest farthest{0, 0};
  for (int round = 0; round < 3; ++round) {
    start = farthest.index;
    farthest.measure = 0;
    ScanDistance(points, start + 1, count, points[start], farthest);
    ScanDistance(points, 0, start, points[start], farthest);
  }
  return farthest;
}

Farthest FarthestFromChord(const CvPoint* points, int count, const Slice& slice) {
  const CvPoint& a = points[slice.start];
  const CvPoint& b = points[slice.end];
  const std::int32_t dx = b.x - a.x;
  const std::int32_t dy = b.y - a.y;
  Farthest farthest{slice.start, 0};
  if (slice.start < slice.end) {
    ScanChordDistance(points, slice.start + 1, slice.end, a, dx, dy, farthest);
  } else {
    ScanChordDistance(points, slice.start + 1, count, a, dx, dy, farthest);
    ScanChordDistance(points, 0, slice.end, a, dx, dy, farthest);
  }
  return farthest;
}

bool WithinTolerance(const Farthest& farthest, const CvPoint& a, const CvPoint& b,
                     double squaredAccuracy) {
  const double measure = static_cast<double>(farthest.measure);
  return measure * measure <= squaredAccuracy * static_cast<double>(SquaredDistance(a, b));
}

// A vertex between two neighbours goes when it lies within half the tolerance of their line,
// ahead of the first and behind the second, and the line is neither horizontal nor vertical.
// The walk starts from the last vertex and goes round once, writing over the polygon as it
// goes, so that the last neighbour read may already be a moved vertex, as in OpenCV.
void DropNearlyStraightVertices(std::vector<CvPoint>& polygon, double squaredAccuracy) {
  const int count = static_cast<int>(polygon.size());
  int kept = count;
  int read = count - 1;
  auto next = [&]() {
    const CvPoint p = polygon[read];
    if (++read >= count) read = 0;
    return p;
  };
  CvPoint start = next();
  int write = read;
  CvPoint middle = next();
  for (int i = 0; i < count && kept > 2; ++i) {
    const CvPoint end = next();
    const std::int64_t dx = end.x - start.x;
    const std::int64_t dy = end.y - start.y;
    const double offLine = static_cast<double>(
        std::llabs((middle.x - start.x) * dy - (middle.y - start.y) * dx));
    const std::int64_t along = (middle.x - start.x) * static_cast<std::int64_t>(end.x - middle.x) +
                               (middle.y - start.y) * static_cast<std::int64_t>(end.y - middle.y);
    const bool straight = offLine * offLine <= 0.5 * squaredAccuracy *
                                                   static_cast<double>(dx * dx + dy * dy) &&
                          dx != 0 && dy != 0 && along >= 0;
    if (straight) {
      --kept;
      polygon[write] = start = end;
      if (++write >= count) write = 0;
      middle = next();
      ++i;
    } else {
      polygon[write] = start = middle;
      if (++write >= count) write = 0;
      middle = end;
    }
  }
  polygon.resize(static_cast<size_t>(kept));
}

}  // namespace

bool ApproximateClosedPolygon(const CvPoint* points, int count, double accuracy,
                              std::size_t maxVertices, std::vector<CvPoint>& vertices,
                              std::vector<PolygonSlice>& stack) {
  vertices.clear();
  if (count == 0) return true;
  const double squaredAccuracy = accuracy * accuracy;

  int start = 0;
  const Farthest far = FirstChord(points, count, start);
  if (static_cast<double>(far.measure) <= squaredAccuracy) {
    vertices.push_back(points[start]);
    return maxVertices >= 1;
  }

  // Every vertex the clean-up drops makes it pass over the next one, so it leaves at least half
  // of n vertices, rounded down: beyond 2 * maxVertices + 1 the polygon can no longer end small
  // enough, and each slice still on the stack will give at least one vertex.
  const std::size_t hopeless = std::min(maxVertices, std::size_t{1} << 30) * 2 + 1;
  stack.clear();
  stack.push_back({far.index, start});
  stack.push_back({start, far.index});
  while (!stack.empty()) {
    const Slice slice = stack.back();
    stack.pop_back();
    const Farthest split = FarthestFromChord(points, count, slice);
    if (WithinTolerance(split, points[slice.start], points[slice.end], squaredAccuracy)) {
      vertices.push_back(points[slice.start]);
    } else {
      stack.push_back({split.index, slice.end});
      stack.push_back({slice.start, split.index});
    }
    if (vertices.size() + stack.size() > hopeless) return false;
  }

  DropNearlyStraightVertices(vertices, squaredAccuracy);
  return vertices.size() <= maxVertices;
}

bool HasSmallSpread(const CvPoint* points, int count) { return SpreadBelow(points, count, 15); }

namespace {

bool ApproximateByOpenCv(const CvSeq* contour, double accuracy, std::size_t maxVertices,
                         std::vector<CvPoint>& vertices) {
  CvSeq* polygon = cvApproxPoly(contour, sizeof(CvContour), contour->storage, CV_POLY_APPROX_DP,
                                accuracy, 0);
  vertices.resize(static_cast<std::size_t>(polygon->total));
  if (polygon->total > 0) cvCvtSeqToArray(polygon, vertices.data(), CV_WHOLE_SEQ);
  cvClearSeq(polygon);
  return vertices.size() <= maxVertices;
}

}  // namespace

bool ApproximateContour(const CvSeq* contour, double accuracy, std::size_t maxVertices,
                        std::vector<CvPoint>& vertices, std::vector<CvPoint>& contourPoints,
                        std::vector<PolygonSlice>& stack) {
#if PEMKO_FAST_APPROXIMATION
  const ContourPoints points(contour, contourPoints);
  if (HasSmallSpread(points.data(), points.size())) {
    return ApproximateClosedPolygon(points.data(), points.size(), accuracy, maxVertices, vertices,
                                    stack);
  }
#else
  (void)contourPoints;
  (void)stack;
#endif
  return ApproximateByOpenCv(contour, accuracy, maxVertices, vertices);
}

}  // namespace pemko::detail
