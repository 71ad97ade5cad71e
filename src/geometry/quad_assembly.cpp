// Quads from one contour's segment list. Four breakpoints make a complete quad. Longer lists
// are searched window by window for two kinds of partly hidden outline: four corners whose
// closing edge the contour leaves somewhere along it, and three corners whose hidden fourth
// corner is rebuilt where the two neighbouring segments' lines meet.
#include <cmath>
#include <vector>

#include "geometry/quad_assembly.h"
#include "geometry/wrapping_int.h"
#include "pemko.h"

namespace pemko {
namespace {

using detail::Breakpoints;
using detail::QuadThresholds;

constexpr int kCycleContinuation = 4;

double Turn(const CvPoint& previous, const CvPoint& at, const CvPoint& next) {
  const CvPoint incoming = detail::WrappingDifference(at, previous);
  const CvPoint outgoing = detail::WrappingDifference(next, at);
  return crossProduct(&incoming, &outgoing);
}

void LoadBreakpoints(const CvSeq* contour, const CvSeq* segments, Breakpoints* breakpoints) {
  const int count = segments->total;
  const int extended = count + kCycleContinuation;
  breakpoints->index.resize(extended);
  breakpoints->point.resize(extended);
  breakpoints->turn.assign(extended, 0.0);
  for (int i = 0; i < extended; ++i) {
    const int index = *reinterpret_cast<const int*>(cvGetSeqElem(segments, i % count));
    breakpoints->index[i] = index;
    breakpoints->point[i] = *reinterpret_cast<const CvPoint*>(cvGetSeqElem(contour, index));
  }
  const std::vector<CvPoint>& p = breakpoints->point;
  for (int i = 0; i < count; ++i) {
    breakpoints->turn[i] = Turn(p[(i + count - 1) % count], p[i], p[i + 1]);
  }
}

void ContinueTurns(int count, Breakpoints* breakpoints) {
  for (int j = 0; j < kCycleContinuation; ++j) breakpoints->turn[count + j] = breakpoints->turn[j];
}

// Callers see the first four breakpoints repeated at the end of the list afterwards.
void ContinueSegmentList(const Breakpoints& breakpoints, CvSeq* segments) {
  for (int j = 0; j < kCycleContinuation; ++j) cvSeqPush(segments, &breakpoints.index[j]);
}

Corner CornerAt(const Breakpoints& breakpoints, int i) {
  return Corner(&breakpoints.point[i], breakpoints.index[i], EDGE_COMPLETE, -1);
}

// Only the most recently kept quad competes with a new candidate.
void KeepCandidate(const Quad& candidate, CvSeq* quads) {
  if (!candidate.GetQuality()->isValid) return;
  if (quads->total > 0) {
    Quad* last = reinterpret_cast<Quad*>(cvGetSeqElem(quads, -1));
    if (last->CheckCollision(candidate)) {
      if (candidate.IsBetterThan(*last)) *last = candidate;
      return;
    }
  }
  cvSeqPush(quads, &candidate);
}

void AssembleCompleteQuad(const CvSeq* contour, const Breakpoints& breakpoints,
                          const QuadThresholds& thresholds, CvSeq* quads) {
  if (!checkSignConsistency(breakpoints.turn, 0, 3)) return;
  const Corner corners[4] = {CornerAt(breakpoints, 0), CornerAt(breakpoints, 1),
                             CornerAt(breakpoints, 2), CornerAt(breakpoints, 3)};
  const Quad quad = detail::MakeQuad(contour, corners, thresholds);
  if (quad.GetQuality()->isValid) cvSeqPush(quads, &quad);
}

// Corners o ... o + 3. The contour must arrive at the first corner and leave the last one
// along the line joining them, within a tenth of the middle corners' mean height over it.
// True when the geometry fits, whether or not the quad is kept.
bool TryOnePartialEdge(const CvSeq* contour, const Breakpoints& breakpoints, int o,
                       const QuadThresholds& thresholds, CvSeq* quads) {
  if (!checkSignConsistency(breakpoints.turn, o, o + 3)) return false;
  const CvPoint* p = breakpoints.point.data();
  const CvPoint& a = p[o];
  const CvPoint& z = p[o + 3];
  const double height =
      (DistFromPointToLine(&p[o + 1], &a, &z) + DistFromPointToLine(&p[o + 2], &a, &z)) * 0.5;
  const double threshold = height / 10.0;
  if (!(DistFromPointToLine(&p[o - 1], &a, &z) < threshold &&
        DistFromPointToLine(&p[o + 4], &a, &z) < threshold)) {
    return false;
  }

  Corner corners[4] = {CornerAt(breakpoints, o), CornerAt(breakpoints, o + 1),
                       CornerAt(breakpoints, o + 2), CornerAt(breakpoints, o + 3)};
  corners[0].breakIndex = breakpoints.index[o - 1];
  corners[3].edgeCategory = EDGE_PARTIAL;
  corners[3].breakIndex = breakpoints.index[o + 4];
  KeepCandidate(detail::MakeQuad(contour, corners, thresholds), quads);
  return true;
}

// A coordinate plus 0.5, truncated toward zero, within [0, size). The test is made before the
// conversion to int, which would be undefined for the far-off meeting point of nearly parallel
// lines.
bool RoundIntoRange(float coordinate, int size, int* rounded) {
  const double truncated = std::trunc(static_cast<double>(coordinate) + 0.5);
  if (!(truncated >= 0 && truncated < size)) return false;
  *rounded = static_cast<int>(truncated);
  return true;
}

// Corners o ... o + 2 and a hidden corner before them, where the line from the previous
// breakpoint through corner o meets the line from corner o + 2 through the next breakpoint.
void TryTwoPartialEdges(const CvSeq* contour, const Breakpoints& breakpoints, int o,
                        const CvPoint& imageSize, const QuadThresholds& thresholds,
                        CvSeq* quads) {
  if (!checkSignConsistency(breakpoints.turn, o, o + 2)) return;
  const CvPoint* p = breakpoints.point.data();
  const CvPoint& e = p[o - 1];
  const CvPoint& a = p[o];
  const CvPoint& c = p[o + 1];
  const CvPoint& d = p[o + 2];
  const CvPoint& z = p[o + 3];

  // The hidden corner must bend the same way as corner o.
  const CvPoint closing = detail::WrappingDifference(z, d);
  const CvPoint first = detail::WrappingDifference(a, e);
  if (static_cast<double>(crossProduct(&closing, &first)) * breakpoints.turn[o] < 0) return;

  CvPoint2D32f hidden;
  if (!LineIntersection(&e, &a, &d, &z, &hidden)) return;
  CvPoint rounded;
  if (!RoundIntoRange(hidden.x, imageSize.x, &rounded.x) ||
      !RoundIntoRange(hidden.y, imageSize.y, &rounded.y)) {
    return;
  }
  // The diagonal from the rebuilt corner may be at most half as long again as the other one.
  if (!(euclideanDistance(&c, &rounded) <= 1.5 * euclideanDistance(&a, &d))) return;

  Corner corners[4] = {Corner(hidden, -1, EDGE_PARTIAL, breakpoints.index[o - 1]),
                       CornerAt(breakpoints, o), CornerAt(breakpoints, o + 1),
                       CornerAt(breakpoints, o + 2)};
  corners[3].edgeCategory = EDGE_PARTIAL;
  corners[3].breakIndex = breakpoints.index[o + 3];
  KeepCandidate(detail::MakeQuad(contour, corners, thresholds), quads);
}

}  // namespace

void detail::FindQuads(const CvSeq* contour, CvSeq* segments, CvSeq* quads,
                       const CvPoint& imageSize, const QuadThresholds& thresholds,
                       Breakpoints& breakpoints) {
  const int count = segments->total;
  if (count < 4) return;

  LoadBreakpoints(contour, segments, &breakpoints);

  if (count == 4) {
    AssembleCompleteQuad(contour, breakpoints, thresholds, quads);
    return;
  }

  ContinueSegmentList(breakpoints, segments);
  ContinueTurns(count, &breakpoints);
  // The first one-partial-edge fit ends the search; windows starting at breakpoint 0 are tried
  // only for a hidden corner (o = count).
  for (int o = 1; o <= count; ++o) {
    if (o < count && TryOnePartialEdge(contour, breakpoints, o, thresholds, quads)) return;
    TryTwoPartialEdges(contour, breakpoints, o, imageSize, thresholds, quads);
  }
}

void FindQuads(const CvSeq* contour, CvSeq* segments, CvSeq* quads, const CvPoint& imageSize) {
  detail::Breakpoints breakpoints;
  detail::FindQuads(contour, segments, quads, imageSize, detail::ClassWideQuadThresholds(),
                    breakpoints);
}

}  // namespace pemko
