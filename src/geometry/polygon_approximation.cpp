// Douglas-Peucker on a closed contour in OpenCV's order of work: a first chord between two
// points far apart, then every run of the contour split at its point farthest from its chord
// until all lie within the tolerance, then a pass that drops vertices on nearly straight lines.
// Ties go to the first point in OpenCV's walking order, comparisons are OpenCV's own in double,
// and the distances are exact integers, which are the doubles OpenCV computes while the
// coordinates' spread stays below 2^20 (every product below 2^42).
#include "geometry/polygon_approximation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace pemko::detail {

namespace {

// The contour from `start` to `end`, walking forward and wrapping past the last point.
struct Slice {
  int start;
  int end;
};

// The first point of a scan whose measure is the largest, above zero.
struct Farthest {
  int index;
  std::int64_t measure;
};

std::int64_t SquaredDistance(const CvPoint& a, const CvPoint& b) {
  const std::int64_t dx = b.x - a.x;
  const std::int64_t dy = b.y - a.y;
  return dx * dx + dy * dy;
}

void ScanDistance(const CvPoint* points, int from, int to, const CvPoint& origin,
                  Farthest& farthest) {
  for (int i = from; i < to; ++i) {
    const std::int64_t d = SquaredDistance(origin, points[i]);
    if (d > farthest.measure) farthest = {i, d};
  }
}

// |cross product| of (p - origin) with the chord (dx, dy): the distance from the chord's line
// times the chord's length.
void ScanChordDistance(const CvPoint* points, int from, int to, const CvPoint& origin,
                       std::int64_t dx, std::int64_t dy, Farthest& farthest) {
  for (int i = from; i < to; ++i) {
    const std::int64_t d = std::llabs((points[i].y - origin.y) * dx - (points[i].x - origin.x) * dy);
    if (d > farthest.measure) farthest = {i, d};
  }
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
  const std::int64_t dx = b.x - a.x;
  const std::int64_t dy = b.y - a.y;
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
  int write = 0;
  auto next = [&]() {
    const CvPoint p = polygon[read];
    if (++read >= count) read = 0;
    return p;
  };
  CvPoint start = next();
  write = read;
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
                              std::size_t maxVertices, std::vector<CvPoint>& vertices) {
  vertices.clear();
  if (count == 0) return true;
  const double squaredAccuracy = accuracy * accuracy;

  int start = 0;
  const Farthest far = FirstChord(points, count, start);
  if (static_cast<double>(far.measure) <= squaredAccuracy) {
    vertices.push_back(points[start]);
    return maxVertices >= 1;
  }

  // The clean-up drops at most every other vertex, so more than 2 * maxVertices + 1 vertices
  // before it cannot end at maxVertices or fewer; each slice still on the stack will give at
  // least one vertex.
  const std::size_t hopeless = std::min(maxVertices, std::size_t{1} << 30) * 2 + 1;
  thread_local std::vector<Slice> stack;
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

}  // namespace pemko::detail
