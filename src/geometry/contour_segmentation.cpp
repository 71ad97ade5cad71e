// Splitting a closed contour into straight pieces by growing a window from each breakpoint until
// an interior point leaves the chord's tolerance band.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "geometry/chord_window.h"
#include "geometry/contour_points.h"
#include "geometry/contour_segmentation.h"
#include "geometry/interior_hull.h"
#include "pemko.h"

namespace pemko {
namespace {

using detail::Chord;

// The window from `cur` to `cur + k` (indices modulo n): its chord, and its interior as at most
// two index ranges [from, to) in walking order, split where it wraps past n - 1.
struct Window {
  Chord chord;
  int ranges[2][2];
  int rangeCount;
};

Window MakeWindow(const detail::ContourPoints& points, int cur, int k) {
  const int n = points.size();
  const int end = cur + k < n ? cur + k : cur + k - n;
  Window window;
  window.chord = detail::MakeChord(points[cur], points[end]);
  window.ranges[0][0] = cur + 1;
  if (cur + k <= n) {
    window.ranges[0][1] = cur + k;
    window.rangeCount = 1;
  } else {
    window.ranges[0][1] = n;
    window.ranges[1][0] = 0;
    window.ranges[1][1] = end;
    window.rangeCount = 2;
  }
  return window;
}

// The largest numerator of the interior; divided by the chord length it is the interior's
// largest distance, since the division is monotone. The maximum of numbers is exact in any
// order, so two running maxima halve the loop's dependency chain.
double LargestNumerator(const CvPoint* points, const Window& window) {
  double even = 0.0;
  double odd = 0.0;
  for (int r = 0; r < window.rangeCount; ++r) {
    const int to = window.ranges[r][1];
    int j = window.ranges[r][0];
    for (; j + 1 < to; j += 2) {
      even = std::max(even, detail::Numerator(points[j], window.chord));
      odd = std::max(odd, detail::Numerator(points[j + 1], window.chord));
    }
    if (j < to) even = std::max(even, detail::Numerator(points[j], window.chord));
  }
  return std::max(even, odd);
}

// The first interior point, in walking order, at the largest distance, which is where a running
// maximum replaced only by strictly greater distances ends. By monotony of the division, a point
// whose distance rounds to the largest one has a numerator within a few rounding errors of the
// largest numerator; only such points are divided.
int FarthestIndex(const CvPoint* points, const Window& window, double largestNumerator) {
  const double farthest = largestNumerator / window.chord.length;
  const double candidate = largestNumerator * (1.0 - 1e-12);
  for (int r = 0; r < window.rangeCount; ++r) {
    for (int j = window.ranges[r][0]; j < window.ranges[r][1]; ++j) {
      const double numerator = detail::Numerator(points[j], window.chord);
      if (numerator >= candidate && numerator / window.chord.length == farthest) return j;
    }
  }
  return 0;  // not reached: the point of the largest numerator matches
}

// Windows are measured point by point, which is fastest while the bound rules out most of them,
// until the points measured from one start exceed this many times the interior: from then on
// the interior goes into a hull, which answers each window in a few steps. The work from one
// start thus stays within a constant times its length, where measuring every window point by
// point would cost the square of it.
constexpr int kMeasuredPointsPerInteriorPoint = 32;

// The largest numerator of the window from `cur` to `cur + k`, from the hull of its interior,
// which takes the points it has not seen yet.
double LargestNumeratorOfHull(const detail::ContourPoints& points, int cur, int k,
                              const detail::Chord& chord, detail::InteriorHull& hull) {
  const int n = points.size();
  const CvPoint& origin = points[cur];
  while (hull.size() < k - 1) {
    const int j = cur + 1 + hull.size();
    const CvPoint& p = points[j < n ? j : j - n];
    hull.Add({std::int64_t{p.x} - origin.x, std::int64_t{p.y} - origin.y});
  }
  return static_cast<double>(hull.LargestNumerator(static_cast<std::int64_t>(chord.dx),
                                                   static_cast<std::int64_t>(chord.dy)));
}

// Grows the window from `cur` (k = 2, 3, ...) until an interior point lies at least `threshold`
// from the chord and returns the farthest one's index; -1 when the window would reach back to
// `cur` first. Windows that the bound rules out are not measured, and long ones are measured on
// the hull of their interior, which gives the same largest numerator exactly: on one long
// zig-zag contour, measuring every point of every window would cost the square of its length.
int NextCut(const detail::ContourPoints& points, int cur, double threshold, bool exact,
            detail::InteriorHull& hull) {
  const int n = points.size();
  const CvPoint& origin = points[cur];
  detail::DistanceBound bound(origin);
  hull.Clear();
  long long measuredPoints = 0;
  for (int k = 2; k < n; ++k) {
    // Beyond image-sized coordinates the bound is not used, and its squares would overflow.
    if (exact) bound.Add(points[cur + k - 1 < n ? cur + k - 1 : cur + k - 1 - n]);
    const CvPoint& end = points[cur + k < n ? cur + k : cur + k - n];
    const double dx = static_cast<double>(end.x) - origin.x;
    const double dy = static_cast<double>(end.y) - origin.y;
    // A zero-length chord makes every distance 0 / 0, which never counts as a maximum.
    if (dx == 0.0 && dy == 0.0) continue;
    if (exact && bound.RulesOutCut(dx, dy, threshold)) continue;
    const Window window = MakeWindow(points, cur, k);
    const bool useHull =
        exact && measuredPoints > static_cast<long long>(kMeasuredPointsPerInteriorPoint) * (k - 1);
    const double largestNumerator = useHull
                                        ? LargestNumeratorOfHull(points, cur, k, window.chord, hull)
                                        : LargestNumerator(points.data(), window);
    if (!useHull) measuredPoints += k - 1;
    const double largest = largestNumerator / window.chord.length;
    if (largest >= threshold) return FarthestIndex(points.data(), window, largestNumerator);
    bound.Rebase(window.chord, largest);
  }
  return -1;
}

}  // namespace

void detail::FindLineSegmentsInContour(const CvSeq* contour, CvSeq* segments, double threshold,
                                       std::vector<CvPoint>& contourPoints) {
  cvClearSeq(segments);
  // A threshold that is not positive (or NaN) admits no segmentation at all.
  if (contour->total < 3 || !(threshold > 0.0)) return;

  const detail::ContourPoints points(contour, contourPoints);
  // Beyond image-sized coordinates the bound's and the hull's arithmetic is no longer exact.
  const bool exact = detail::HasExactNumerators(points.data(), points.size());
  // Takes memory only when a window grows long.
  detail::InteriorHull hull;

  CvSeqWriter writer;
  cvStartAppendToSeq(segments, &writer);
  int cur = 0;
  int firstCut = -1;
  for (;;) {
    const int cut = NextCut(points, cur, threshold, exact, hull);
    if (cut < 0) {
      // The rest of the contour lies within the threshold of chords from the last cut, so the
      // cuts made so far do not close into a segmentation: the list comes out empty.
      cvEndWriteSeq(&writer);
      cvClearSeq(segments);
      return;
    }
    if (cut <= cur) {
      // The scan has passed the contour's end; this wrapped cut closes the list unless it landed
      // on the first breakpoint again.
      if (cut != firstCut) CV_WRITE_SEQ_ELEM(cut, writer);
      break;
    }
    CV_WRITE_SEQ_ELEM(cut, writer);
    if (firstCut < 0) firstCut = cut;
    cur = cut;
  }
  cvEndWriteSeq(&writer);
}

void FindLineSegmentsInContour(const CvSeq* contour, CvSeq* segments, double threshold) {
  std::vector<CvPoint> contourPoints;
  detail::FindLineSegmentsInContour(contour, segments, threshold, contourPoints);
}

}  // namespace pemko
