// Splitting a closed contour into straight pieces by growing a window from each breakpoint until
// an interior point leaves the chord's tolerance band.
#include <algorithm>
#include <vector>

#include "geometry/chord_window.h"
#include "geometry/contour_points.h"
#include "geometry/contour_segmentation.h"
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

// Grows the window from `cur` (k = 2, 3, ...) until an interior point lies at least `threshold`
// from the chord and returns the farthest one's index; -1 when the window would reach back to
// `cur` first. Windows that the bound rules out are not measured.
int NextCut(const detail::ContourPoints& points, int cur, double threshold, bool useBound) {
  const int n = points.size();
  const CvPoint& origin = points[cur];
  detail::DistanceBound bound(origin);
  for (int k = 2; k < n; ++k) {
    bound.Add(points[cur + k - 1 < n ? cur + k - 1 : cur + k - 1 - n]);
    const CvPoint& end = points[cur + k < n ? cur + k : cur + k - n];
    const double dx = static_cast<double>(end.x - origin.x);
    const double dy = static_cast<double>(end.y - origin.y);
    // A zero-length chord makes every distance 0 / 0, which never counts as a maximum.
    if (dx == 0.0 && dy == 0.0) continue;
    if (useBound && bound.RulesOutCut(dx, dy, threshold)) continue;
    const Window window = MakeWindow(points, cur, k);
    const double largestNumerator = LargestNumerator(points.data(), window);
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
  // Beyond image-sized coordinates the bound's arithmetic is no longer exact enough to trust.
  const bool useBound = detail::HasExactNumerators(points.data(), points.size());

  CvSeqWriter writer;
  cvStartAppendToSeq(segments, &writer);
  int cur = 0;
  int firstCut = -1;
  for (;;) {
    const int cut = NextCut(points, cur, threshold, useBound);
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
