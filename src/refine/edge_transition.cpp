#include "refine/edge_transition.h"

namespace pemko::detail {
namespace {

// Steps of the walk across the edge. Between two steps the interpolated profile is close to a
// straight line, so the crossing is placed by linear interpolation.
constexpr double kStep = 0.5;
// Each level is the mean of two reads this far apart along the edge.
constexpr double kLevelSpread = 0.5;

bool Level(const GreySamples& grey, const EdgeFrame& edge, double t, double s, double& level) {
  const cv::Point2d a = edge.At(t - kLevelSpread, s);
  const cv::Point2d b = edge.At(t + kLevelSpread, s);
  if (!grey.Holds(a) || !grey.Holds(b)) return false;
  level = 0.5 * (grey.At(a) + grey.At(b));
  return true;
}

}  // namespace

// u(s) = (profile - midpoint) * polarity is negative on the quad's side and positive beyond;
// the walk starts on the line and goes the way u says until it changes sign.
bool FindTransition(const GreySamples& grey, const EdgeFrame& edge, double t, double depth,
                    EdgeSample& sample) {
  sample.t = t;
  if (!Level(grey, edge, t, -depth, sample.inner) || !Level(grey, edge, t, depth, sample.outer)) {
    return false;
  }
  const double contrast = sample.outer - sample.inner;
  if (contrast == 0) return false;
  const double mid = 0.5 * (sample.inner + sample.outer);
  const double polarity = contrast > 0 ? 1.0 : -1.0;
  auto u = [&](double s) { return (grey.At(edge.At(t, s)) - mid) * polarity; };

  const double u0 = u(0);
  const double direction = u0 < 0 ? 1.0 : -1.0;
  double previousS = 0;
  double previousU = u0;
  for (double s = kStep; s <= depth; s += kStep) {
    const double nextS = direction * s;
    const double nextU = u(nextS);
    if ((nextU >= 0) != (previousU >= 0)) {
      sample.s = previousS + (nextS - previousS) * previousU / (previousU - nextU);
      return true;
    }
    previousS = nextS;
    previousU = nextU;
  }
  return false;
}

}  // namespace pemko::detail
