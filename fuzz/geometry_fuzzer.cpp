// The exported contour, segment, quad and line functions on fuzzed point lists: empty, one point,
// repeated points, walks as contours are, and coordinates anywhere in the 32-bit range; with
// plausible and hostile thresholds and image bounds. Segment lists handed on are either the
// segmentation's own or any list in the segment-list format.
#include <fuzzer/FuzzedDataProvider.h>
#include <opencv2/core/core_c.h>

#include <cstdint>
#include <vector>

#include "fuzz_frames.h"
#include "pemko.h"

namespace {

using pemko::fuzz::SettingValue;

// Turns the input into a point list, stores it as a closed contour and passes it through
// segmentation, pruning and quad search, then gives the same points to the line and primitive
// functions. No result is checked against an expected value, so a failure has to show as a crash,
// a hang or a sanitizer report. All helpers draw from one provider, so adding, removing or
// reordering a draw changes what a saved input means.
std::vector<CvPoint> Points(FuzzedDataProvider& data) {
  const int count = data.ConsumeIntegralInRange<int>(0, 1500);
  const int mode = data.ConsumeIntegralInRange<int>(0, 3);
  std::vector<CvPoint> points;
  CvPoint p = cvPoint(data.ConsumeIntegralInRange<int>(-5000, 5000),
                      data.ConsumeIntegralInRange<int>(-5000, 5000));
  // An exhausted provider returns the lower bound of each range, so without the byte check a short
  // input would be padded with identical steps.
  for (int i = 0; i < count && data.remaining_bytes() > 0; ++i) {
    switch (mode) {
      case 0:  // an 8-connected walk, as contours are
        p.x += data.ConsumeIntegralInRange<int>(-1, 1);
        p.y += data.ConsumeIntegralInRange<int>(-1, 1);
        break;
      case 1:  // a walk of long strides
        // Even 1500 strides of 100 from a start of 5000 reach only 155000, so the walks cannot
        // overflow int.
        p.x += data.ConsumeIntegralInRange<int>(-100, 100);
        p.y += data.ConsumeIntegralInRange<int>(-100, 100);
        break;
      case 2:  // anywhere
        p = cvPoint(data.ConsumeIntegral<int>(), data.ConsumeIntegral<int>());
        break;
      default:  // a few points repeated
        if (data.ConsumeBool()) p = cvPoint(data.ConsumeIntegral<int>(), data.ConsumeIntegral<int>());
        break;
    }
    points.push_back(p);
  }
  return points;
}

// A list in the segment-list format: increasing contour indices, the last one possibly wrapped
// below its predecessor.
void AnyBreakpoints(FuzzedDataProvider& data, int n, CvSeq* segments) {
  // The loop stops once index reaches n - 1, because the next range would be empty and the
  // provider aborts on a minimum above its maximum. With n = 10, an index of 9 ends the list.
  cvClearSeq(segments);
  if (n == 0) return;
  int index = -1;
  const int count = data.ConsumeIntegralInRange<int>(0, 12);
  for (int k = 0; k < count && index < n - 1; ++k) {
    index = data.ConsumeIntegralInRange<int>(index + 1, n - 1);
    cvSeqPush(segments, &index);
  }
  if (segments->total > 1 && data.ConsumeBool()) {
    // The wrapped index runs from 0 to the first entry inclusive: after 4, 20, 37 it may be 0 to
    // 4, so it can also repeat the first.
    const int wrapped = data.ConsumeIntegralInRange<int>(0, *reinterpret_cast<int*>(cvGetSeqElem(segments, 0)));
    cvSeqPush(segments, &wrapped);
  }
}

void QuadsOf(FuzzedDataProvider& data, const CvSeq* contour, CvSeq* pruned, CvSeq* quads) {
  const CvPoint imageSize =
      data.ConsumeBool() ? cvPoint(data.ConsumeIntegralInRange<int>(0, 4000),
                                   data.ConsumeIntegralInRange<int>(0, 4000))
                         : cvPoint(data.ConsumeIntegral<int>(), data.ConsumeIntegral<int>());
  pemko::FindQuads(contour, pruned, quads, imageSize);
  for (int i = 0; i < quads->total; ++i) {
    // A copy, so refining and reordering leave the sequence untouched. Each quad is then compared
    // with the first one as FindQuads stored it, and the first with its own unrefined original.
    pemko::Quad quad = *reinterpret_cast<pemko::Quad*>(cvGetSeqElem(quads, i));
    quad.GetArea();
    quad.RefineEdges();
    quad.OrderCorners(data.ConsumeBool());
    const pemko::Quad& other = *reinterpret_cast<pemko::Quad*>(cvGetSeqElem(quads, 0));
    quad.CheckCollision(other);
    quad.IsBetterThan(other);
  }
}

void Lines(FuzzedDataProvider& data, const CvSeq* contour) {
  const int n = contour->total;
  // With no points the range 0 to n - 1 below would be empty.
  if (n == 0) return;
  float line[4];
  // Indices anywhere, or a run of the contour from within it.
  const bool anywhere = data.ConsumeBool();
  // Both ends are drawn independently, so s may lie after e, as in a run from 90 to 10 of 100
  // points.
  const int s = anywhere ? data.ConsumeIntegral<int>() : data.ConsumeIntegralInRange<int>(0, n - 1);
  const int e = anywhere ? data.ConsumeIntegral<int>() : data.ConsumeIntegralInRange<int>(0, n - 1);
  pemko::FitLineToSegment(contour, s, e, line);
  // The second segment's indices are arbitrary even when the first pair is within the contour.
  pemko::FitLineToTwoSegments(contour, s, e, data.ConsumeIntegral<int>(), data.ConsumeIntegral<int>(), line);
}

void Primitives(FuzzedDataProvider& data, const std::vector<CvPoint>& points) {
  if (points.size() >= 4) {
    CvPoint2D32f out;
    pemko::LineIntersection(&points[0], &points[1], &points[2], &points[3], &out);
    cv::Point2f dirs[4];
    for (cv::Point2f& d : dirs) d = cv::Point2f(data.ConsumeFloatingPoint<float>(), data.ConsumeFloatingPoint<float>());
    cv::Point2f at;
    pemko::LineByVectorsIntersection<float>(dirs[0], dirs[1], dirs[2], dirs[3], at);
  }
  const std::vector<cv::Point_<int>> polyline(points.begin(), points.end());
  pemko::checkTurnConsistency(polyline);
  std::vector<double> values;
  // Converting before subtracting keeps extreme coordinates from overflowing int: 2147483647 -
  // (-1) gives 2147483648.
  for (const CvPoint& p : points) values.push_back(static_cast<double>(p.x) - p.y);
  pemko::checkSignConsistency(values);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const std::vector<CvPoint> points = Points(data);
  // Zero selects OpenCV's default block size. A 256-byte block holds at most 32 points of 8 bytes,
  // so longer contours are split over several blocks.
  CvMemStorage* storage = cvCreateMemStorage(data.ConsumeBool() ? 0 : 256);
  CvSeq* contour = cvCreateSeq(CV_SEQ_ELTYPE_POINT | CV_SEQ_KIND_CURVE | CV_SEQ_FLAG_CLOSED,
                               sizeof(CvContour), sizeof(CvPoint), storage);
  for (const CvPoint& p : points) cvSeqPush(contour, &p);
  CvSeq* segments = cvCreateSeq(0, sizeof(CvSeq), sizeof(int), storage);
  CvSeq* pruned = cvCreateSeq(0, sizeof(CvSeq), sizeof(int), storage);
  CvSeq* quads = cvCreateSeq(0, sizeof(CvSeq), sizeof(pemko::Quad), storage);

  // These are static and outlive the call, so they are set for every input, and before FindQuads
  // runs.
  pemko::Quad::minQuadArea = SettingValue(data, 400);
  pemko::Quad::minQuadEdgeLength = SettingValue(data, 10);
  if (data.ConsumeBool()) {
    pemko::FindLineSegmentsInContour(contour, segments, SettingValue(data, 8));
  } else {
    AnyBreakpoints(data, contour->total, segments);
  }
  const double length = SettingValue(data, 16);
  const double shortAngle = SettingValue(data, 45);
  const double longAngle = SettingValue(data, 15);
  pemko::RemoveUnnecessarySegments(contour, segments, pruned, length, shortAngle, longAngle);
  QuadsOf(data, contour, pruned, quads);
  Lines(data, contour);
  Primitives(data, points);
  // Frees all four sequences at once, as they live in this storage.
  cvReleaseMemStorage(&storage);
  return 0;
}
