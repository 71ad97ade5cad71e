// Least-squares lines through runs of contour points.
//
// A run [s, e) is read with the index rules of cvGetSeqElem: each index is first reduced to the
// remainder of its division by n, which keeps its sign; the run holds L = e - s points (plus n if
// that is negative), and a negative position counts back from the end. For indices in 0 .. n - 1
// this is the forward run from s up to but excluding e, wrapping past n - 1; equal indices give
// an empty run, never the whole contour.
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/line_fitting.h"
#include "pemko.h"

namespace pemko {
namespace detail {
namespace {

struct Run {
  int start;   // position of the first point, 0 .. n - 1
  int length;  // may be negative for indices of mixed sign more than n apart
};

int Position(int reducedIndex, int n) { return reducedIndex < 0 ? reducedIndex + n : reducedIndex; }

Run MakeRun(int s, int e, int n) {
  s %= n;
  e %= n;
  const int length = e - s;
  return {Position(s, n), length < 0 ? length + n : length};
}

int EndPosition(int e, int n) { return Position(e % n, n); }

CvPoint2D32f ToFloat(const CvPoint& p) {
  return cvPoint2D32f(static_cast<float>(p.x), static_cast<float>(p.y));
}

// Writes the run's points from `out` on, in contour order; returns the position after them.
CvPoint2D32f* CopyRun(const ContourPoints& points, const Run& run, CvPoint2D32f* out) {
  int position = run.start;
  for (int i = 0; i < run.length; ++i) {
    *out++ = ToFloat(points[position]);
    if (++position == points.size()) position = 0;
  }
  return out;
}

// The point matrix of a fit, a header over a buffer kept across calls.
CvPoint2D32f* PointBuffer(std::vector<CvPoint2D32f>& buffer, int count) {
  if (buffer.size() < static_cast<size_t>(count)) buffer.resize(static_cast<size_t>(count));
  return buffer.data();
}

// Distance of p from the line (vx, vy, x0, y0) with a unit direction.
double DistanceFromLine(const CvPoint& p, const float* line) {
  return std::fabs((p.x - static_cast<double>(line[2])) * line[1] -
                   (p.y - static_cast<double>(line[3])) * line[0]);
}

void Fit(CvPoint2D32f* data, int count, float* line) {
  CvMat matrix = cvMat(1, count, CV_32FC2, data);
  cvFitLine(&matrix, CV_DIST_L2, 0, 0.01, 0.01, line);
}

}  // namespace

void FitLineToRun(const ContourPoints& points, int s, int e, float* line,
                  std::vector<CvPoint2D32f>& fitPoints) {
  const int n = points.size();
  const Run run = MakeRun(s, e, n);
  if (run.length >= 2) {
    CvPoint2D32f* data = PointBuffer(fitPoints, run.length);
    CopyRun(points, run, data);
    Fit(data, run.length, line);
    return;
  }
  // Too short for a fit of its own: the line through the run's start and its end.
  CvPoint2D32f* data = PointBuffer(fitPoints, 2);
  data[0] = ToFloat(points[run.start]);
  data[1] = ToFloat(points[EndPosition(e, n)]);
  Fit(data, 2, line);
}

void FitLineToTwoRuns(const ContourPoints& points, int s1, int e1, int s2, int e2, float* line,
                      std::vector<CvPoint2D32f>& fitPoints) {
  const int n = points.size();
  const Run first = MakeRun(s1, e1, n);
  const Run second = MakeRun(s2, e2, n);
  if (first.length + second.length >= 4) {
    // A run of negative length adds no points.
    const Run runs[2] = {{first.start, first.length > 0 ? first.length : 0},
                         {second.start, second.length > 0 ? second.length : 0}};
    const int count = runs[0].length + runs[1].length;
    CvPoint2D32f* data = PointBuffer(fitPoints, count);
    CopyRun(points, runs[1], CopyRun(points, runs[0], data));
    Fit(data, count, line);
    return;
  }
  // Too short together: the line through the two runs' first points, each taken twice.
  CvPoint2D32f* data = PointBuffer(fitPoints, 4);
  data[0] = data[1] = ToFloat(points[first.start]);
  data[2] = data[3] = ToFloat(points[second.start]);
  Fit(data, 4, line);
}

bool FitLineAwayFromLines(const ContourPoints& points, const ContourRun* runs, int runCount,
                          const float* avoidA, const float* avoidB, double margin,
                          const KeptPoints& kept, float* line,
                          std::vector<CvPoint2D32f>& fitPoints) {
  const int n = points.size();
  int total = 0;
  for (int r = 0; r < runCount; ++r) {
    const Run run = MakeRun(runs[r].s, runs[r].e, n);
    total += run.length > 0 ? run.length : 0;
  }
  CvPoint2D32f* data = PointBuffer(fitPoints, total);
  int count = 0;
  for (int r = 0; r < runCount; ++r) {
    const Run run = MakeRun(runs[r].s, runs[r].e, n);
    int position = run.start;
    for (int i = 0; i < run.length; ++i) {
      const CvPoint& p = points[position];
      if (DistanceFromLine(p, avoidA) >= margin && DistanceFromLine(p, avoidB) >= margin)
        data[count++] = ToFloat(p);
      if (++position == n) position = 0;
    }
  }
  if (count < std::max({2, kept.count, static_cast<int>(std::ceil(kept.share * total))}))
    return false;
  Fit(data, count, line);
  return true;
}

}  // namespace detail

void FitLineToSegment(const CvSeq* contour, int s, int e, float* line) {
  std::vector<CvPoint> scratch;
  std::vector<CvPoint2D32f> fitPoints;
  detail::FitLineToRun(detail::ContourPoints(contour, scratch), s, e, line, fitPoints);
}

void FitLineToTwoSegments(const CvSeq* contour, int s1, int e1, int s2, int e2, float* line) {
  std::vector<CvPoint> scratch;
  std::vector<CvPoint2D32f> fitPoints;
  detail::FitLineToTwoRuns(detail::ContourPoints(contour, scratch), s1, e1, s2, e2, line,
                           fitPoints);
}

}  // namespace pemko
