// Splitting a closed contour into straight pieces by growing a window until a point leaves the
// chord's tolerance band.
#include <cmath>
#include <vector>

#include "geometry/contour_points.h"
#include "pemko.h"

namespace pemko {
namespace {

// The farthest interior point of one window. The numerator (twice the triangle area) is kept
// beside the distance so that most points are rejected without a division: dividing by the
// chord length is monotone, so a point whose numerator does not exceed the kept one cannot have
// a strictly greater distance. Points that pass are compared by the distance itself, which keeps
// "earliest index wins" exact even where two numerators round to the same distance.
struct Farthest {
  double numerator = 0.0;
  double distance = 0.0;
  int index = 0;
};

struct Chord {
  CvPoint origin;
  double dx;
  double dy;
  double length;
};

void ScanRange(const CvPoint* points, int from, int to, const Chord& chord, Farthest& farthest) {
  for (int j = from; j < to; ++j) {
    const double numerator =
        std::fabs(static_cast<double>(points[j].y - chord.origin.y) * chord.dx -
                  static_cast<double>(points[j].x - chord.origin.x) * chord.dy);
    if (numerator > farthest.numerator) {
      // A zero-length chord makes every numerator 0, so the division below never sees 0 / 0.
      const double distance = numerator / chord.length;
      if (distance > farthest.distance) farthest = {numerator, distance, j};
    }
  }
}

// The window from `cur` to `cur + k` (indices modulo n): the farthest of its interior points,
// walked in contour order across the wrap at index n - 1.
Farthest FarthestInWindow(const detail::ContourPoints& points, int cur, int k) {
  const int n = points.size();
  const int end = cur + k < n ? cur + k : cur + k - n;
  Chord chord;
  chord.origin = points[cur];
  chord.dx = static_cast<double>(points[end].x - chord.origin.x);
  chord.dy = static_cast<double>(points[end].y - chord.origin.y);
  chord.length = std::sqrt(chord.dx * chord.dx + chord.dy * chord.dy);

  Farthest farthest;
  if (cur + k <= n) {
    ScanRange(points.data(), cur + 1, cur + k, chord, farthest);
  } else {
    ScanRange(points.data(), cur + 1, n, chord, farthest);
    ScanRange(points.data(), 0, end, chord, farthest);
  }
  return farthest;
}

// Grows the window from `cur` until an interior point lies at least `threshold` from the chord
// and returns that point's index; -1 when the window reaches back to `cur` first.
int NextCut(const detail::ContourPoints& points, int cur, double threshold) {
  for (int k = 2; k < points.size(); ++k) {
    const Farthest farthest = FarthestInWindow(points, cur, k);
    if (farthest.distance >= threshold) return farthest.index;
  }
  return -1;
}

}  // namespace

void FindLineSegmentsInContour(const CvSeq* contour, CvSeq* segments, double threshold) {
  cvClearSeq(segments);
  // A threshold that is not positive (or NaN) admits no segmentation at all.
  if (contour->total < 3 || !(threshold > 0.0)) return;

  thread_local std::vector<CvPoint> scratch;
  const detail::ContourPoints points(contour, scratch);

  CvSeqWriter writer;
  cvStartAppendToSeq(segments, &writer);
  int cur = 0;
  int firstCut = -1;
  for (;;) {
    const int cut = NextCut(points, cur, threshold);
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

}  // namespace pemko
