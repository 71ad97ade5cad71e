// Removing the breakpoints of a segment list at which the contour hardly turns.
#include <cmath>
#include <vector>

#include "geometry/contour_points.h"
#include "geometry/segment_pruning.h"
#include "geometry/wrapping_int.h"
#include "pemko.h"

namespace pemko {
namespace {

using Segment = detail::PrunedSegment;

struct MergeLimits {
  double length;
  double shortAngle;
  double longAngle;
};

void SetVector(Segment& segment, const CvPoint& vector) {
  segment.vector = vector;
  segment.length = euclideanNorm(&segment.vector);
}

// One entry per segment of the list; the vectors of a closed contour sum to zero.
void BuildTable(const detail::ContourPoints& points, const CvSeq* segments,
                std::vector<Segment>& table) {
  table.resize(static_cast<size_t>(segments->total));
  CvSeqReader reader;
  cvStartReadSeq(segments, &reader, 0);
  for (Segment& segment : table) CV_READ_SEQ_ELEM(segment.start, reader);
  for (size_t i = 0; i < table.size(); ++i) {
    const CvPoint& from = points[table[i].start];
    const CvPoint& to = points[table[(i + 1) % table.size()].start];
    SetVector(table[i], detail::WrappingDifference(to, from));
  }
}

// Whether the breakpoint between `incoming` and `outgoing` goes: the turn, in degrees, is below
// the limit that the outgoing segment's length selects. A zero vector, or a cosine that rounds
// beyond +-1, makes the angle NaN, and such a breakpoint stays.
bool IsRemovable(const Segment& incoming, const Segment& outgoing, const MergeLimits& limits) {
  const double cosine = static_cast<double>(dotProduct(&incoming.vector, &outgoing.vector)) /
                        (incoming.length * outgoing.length);
  const double angle = ToDegree(std::acos(cosine));
  const double limit = outgoing.length < limits.length ? limits.shortAngle : limits.longAngle;
  return angle < limit;
}

void Absorb(Segment& into, const Segment& next) {
  SetVector(into, detail::WrappingSum(into.vector, next.vector));
}

void CopySegments(const CvSeq* input, CvSeq* output) {
  int values[4];
  cvCvtSeqToArray(input, values, CV_WHOLE_SEQ);
  cvSeqPushMulti(output, values, input->total);
}

}  // namespace

void detail::RemoveUnnecessarySegments(const CvSeq* contour, const CvSeq* input, CvSeq* output,
                                       double lengthThreshold, double shortAngle,
                                       double longAngle, PruningBuffers& buffers) {
  cvClearSeq(output);
  // A quadrilateral's four breakpoints are never pruned.
  if (input->total < 5) {
    if (input->total > 0) CopySegments(input, output);
    return;
  }
  const MergeLimits limits{lengthThreshold, shortAngle, longAngle};

  std::vector<Segment>& table = buffers.table;
  const detail::ContourPoints points(contour, buffers.contourPoints);
  BuildTable(points, input, table);

  // The seam: the first breakpoints merge into the closing segment while they barely turn. It is
  // decided once, against the closing segment as segmented. The loop stops at the latest when
  // the closing segment has absorbed all others, since its vector is then zero.
  Segment& closing = table.back();
  size_t first = 0;
  while (IsRemovable(closing, table[first], limits)) Absorb(closing, table[first++]);

  // One forward pass, compacting in place: table[kept] is the last segment kept so far, and it
  // absorbs every following segment whose breakpoint goes, so each breakpoint is tested against
  // the merged incoming segment.
  size_t kept = first;
  for (size_t next = first + 1; next < table.size(); ++next) {
    if (IsRemovable(table[kept], table[next], limits)) {
      Absorb(table[kept], table[next]);
    } else {
      table[++kept] = table[next];
    }
  }

  CvSeqWriter writer;
  cvStartAppendToSeq(output, &writer);
  for (size_t i = first; i <= kept; ++i) CV_WRITE_SEQ_ELEM(table[i].start, writer);
  cvEndWriteSeq(&writer);
}

void RemoveUnnecessarySegments(const CvSeq* contour, const CvSeq* input, CvSeq* output,
                               double lengthThreshold, double shortAngle, double longAngle) {
  detail::PruningBuffers buffers;
  detail::RemoveUnnecessarySegments(contour, input, output, lengthThreshold, shortAngle,
                                    longAngle, buffers);
}

}  // namespace pemko
