#include "refine/edge_line_fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "refine/median.h"

namespace pemko::detail {
namespace {

// Grey levels of a sample may stray this far from the edge's typical ones, as a fraction of
// its contrast: lighting changes slowly along an edge, a glare or a shadow does not.
constexpr double kLevelTolerance = 0.25;
// Less contrast than this (grey levels) is no edge to refine on.
constexpr double kMinContrast = 8;
// Residuals up to this many robust deviations keep a sample, and never fewer pixels than the
// floor: noise-free edges have deviations far below the pixel grid's own small wobble.
constexpr double kInlierDeviations = 2.5;
constexpr double kInlierFloor = 0.25;
// Candidate lines join the medians of groups at least half the edge apart.
constexpr int kGroups = 4;
constexpr int kRefits = 1;
// A median absolute deviation times this estimates the standard deviation of normal errors.
constexpr double kMadToSigma = 1.4826;

template <typename Value>
double MedianOf(std::vector<EdgeSample>::const_iterator first,
                std::vector<EdgeSample>::const_iterator last, Value value,
                std::vector<double>& scratch) {
  scratch.clear();
  for (auto it = first; it != last; ++it) scratch.push_back(value(*it));
  return Median(scratch);
}

double AlongOf(const EdgeSample& s) { return s.t; }
double AcrossOf(const EdgeSample& s) { return s.s; }
double InnerOf(const EdgeSample& s) { return s.inner; }
double OuterOf(const EdgeSample& s) { return s.outer; }

double MedianAbsoluteResidual(const std::vector<EdgeSample>& samples, const EdgeLine& line,
                              std::vector<double>& scratch) {
  scratch.clear();
  for (const EdgeSample& s : samples) scratch.push_back(std::fabs(s.s - line.AcrossAt(s.t)));
  return Median(scratch);
}

// Whether MedianAbsoluteResidual(samples, line) < bound, without selecting the median: that
// holds when more than half of the residuals lie below the bound.
bool MedianAbsoluteResidualBelow(const std::vector<EdgeSample>& samples, const EdgeLine& line,
                                 double bound) {
  std::size_t below = 0;
  for (const EdgeSample& s : samples) below += std::fabs(s.s - line.AcrossAt(s.t)) < bound;
  return below > samples.size() / 2;
}

// The median place along the edge of samples in order along it.
double MedianAlong(std::vector<EdgeSample>::const_iterator first,
                   std::vector<EdgeSample>::const_iterator last, std::vector<double>& scratch) {
  const bool ordered = std::is_sorted(
      first, last, [](const EdgeSample& a, const EdgeSample& b) { return a.t < b.t; });
  return ordered ? first[(last - first) / 2].t : MedianOf(first, last, AlongOf, scratch);
}

// The samples come in order along the edge. Candidates: lines through the median points of two
// groups of neighbouring samples at least half the edge apart, and the frame's own direction
// through the median offset; the one with the least median residual wins.
EdgeLine LeastMedianLine(const std::vector<EdgeSample>& samples, std::vector<double>& scratch) {
  EdgeLine best{MedianOf(samples.begin(), samples.end(), AcrossOf, scratch), 0};
  double bestScore = MedianAbsoluteResidual(samples, best, scratch);
  const int n = static_cast<int>(samples.size());
  const int groups = std::min(kGroups, n / 3);
  cv::Point2d medians[kGroups];
  for (int g = 0; g < groups; ++g) {
    const auto first = samples.begin() + g * n / groups;
    const auto last = samples.begin() + (g + 1) * n / groups;
    medians[g] = {MedianAlong(first, last, scratch), MedianOf(first, last, AcrossOf, scratch)};
  }
  for (int a = 0; a < groups; ++a) {
    for (int b = a + (groups + 1) / 2; b < groups; ++b) {
      const double dt = medians[b].x - medians[a].x;
      if (!(dt > 0)) continue;
      const double slope = (medians[b].y - medians[a].y) / dt;
      const EdgeLine candidate{medians[a].y - slope * medians[a].x, slope};
      if (MedianAbsoluteResidualBelow(samples, candidate, bestScore)) {
        bestScore = MedianAbsoluteResidual(samples, candidate, scratch);
        best = candidate;
      }
    }
  }
  return best;
}

}  // namespace

// Ordinary least squares of s on t: the samples' errors lie across the edge, t is exact.
bool LeastSquaresLine(const std::vector<EdgeSample>& samples, const EdgeLine& around,
                      double inside, double outside, int minSamples, EdgeLine& line) {
  double n = 0, st = 0, ss = 0, stt = 0, sts = 0;
  for (const EdgeSample& s : samples) {
    const double residual = s.s - around.AcrossAt(s.t);
    if (residual < -inside || residual > outside) continue;
    n += 1;
    st += s.t;
    ss += s.s;
    stt += s.t * s.t;
    sts += s.t * s.s;
  }
  const double det = n * stt - st * st;
  if (n < minSamples || !(det > 0)) return false;
  line.slope = (n * sts - st * ss) / det;
  line.offset = (ss - line.slope * st) / n;
  return true;
}

bool KeepSamplesOfTypicalLevels(std::vector<EdgeSample>& samples, int minSamples,
                                std::vector<double>& scratch) {
  if (static_cast<int>(samples.size()) < minSamples) return false;
  const double inner = MedianOf(samples.begin(), samples.end(), InnerOf, scratch);
  const double outer = MedianOf(samples.begin(), samples.end(), OuterOf, scratch);
  const double contrast = std::fabs(outer - inner);
  if (contrast < kMinContrast) return false;
  const double tolerance = kLevelTolerance * contrast;
  samples.erase(std::remove_if(samples.begin(), samples.end(),
                               [&](const EdgeSample& s) {
                                 return std::fabs(s.inner - inner) > tolerance ||
                                        std::fabs(s.outer - outer) > tolerance;
                               }),
                samples.end());
  return static_cast<int>(samples.size()) >= minSamples;
}

bool FitEdgeLine(const std::vector<EdgeSample>& samples, int minSamples,
                 std::vector<double>& scratch, EdgeLine& line) {
  if (static_cast<int>(samples.size()) < std::max(minSamples, 3)) return false;
  EdgeLine current = LeastMedianLine(samples, scratch);
  for (int refit = 0; refit <= kRefits; ++refit) {
    const double deviation = kMadToSigma * MedianAbsoluteResidual(samples, current, scratch);
    const double band = std::max(kInlierDeviations * deviation, kInlierFloor);
    if (!LeastSquaresLine(samples, current, band, band, minSamples, current)) return false;
  }
  line = current;
  return true;
}

}  // namespace pemko::detail
