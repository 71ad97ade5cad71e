// The growing window of contour segmentation: a chord from a start point, the interior points
// between its ends, and a cheap bound that rules out a cut without measuring every point.
#ifndef PEMKO_GEOMETRY_CHORD_WINDOW_H
#define PEMKO_GEOMETRY_CHORD_WINDOW_H

#include <opencv2/core/core_c.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/contour_points.h"

namespace pemko::detail {

struct Chord {
  CvPoint origin;
  double dx;  // end minus origin, integers held in doubles
  double dy;
  double length;
};

inline Chord MakeChord(const CvPoint& origin, const CvPoint& end) {
  Chord chord;
  chord.origin = origin;
  chord.dx = static_cast<double>(end.x) - origin.x;
  chord.dy = static_cast<double>(end.y) - origin.y;
  chord.length = std::sqrt(chord.dx * chord.dx + chord.dy * chord.dy);
  return chord;
}

// |(p.y - origin.y) dx - (p.x - origin.x) dy|: the distance of p from the chord's line times the
// chord length. Integer valued and exact in double while coordinates span less than 2^25. The
// differences are taken in double, where those of any two ints are exact.
inline double Numerator(const CvPoint& p, const Chord& chord) {
  return std::fabs((static_cast<double>(p.y) - chord.origin.y) * chord.dx -
                   (static_cast<double>(p.x) - chord.origin.x) * chord.dy);
}

// Whether every numerator, and the bound's products below, are exact: the contour's coordinates
// span less than 2^25 on both axes.
inline bool HasExactNumerators(const CvPoint* points, int count) {
  return SpreadBelow(points, count, 25);
}

// An upper bound on the largest distance of a window's interior from its chord, carried from
// the last window that was measured point by point.
//
// Let w = p - origin for an interior point p, L0 the measured chord's line and L a later
// chord's line, theta the angle between the two chords. Writing w = a u0 + b n0 in the unit
// direction and normal of L0, the distance from L is |a sin(theta) + b cos(theta)|, so
//     dist(p, L) <= dist(p, L0) + |w| sin(theta).
// Over the interior: largest distance from L <= M + R sin(theta), with M the largest distance
// from L0 and R the largest |w|; both grow by one point per window. While the bound stays below
// the threshold the window cannot cut, so only windows that might are measured, with the exact
// distances: the result is the one of measuring every window.
class DistanceBound {
 public:
  explicit DistanceBound(const CvPoint& origin) : origin_(origin) {}

  // A point that has joined the interior.
  void Add(const CvPoint& p) {
    const std::int64_t dx = std::int64_t{p.x} - origin_.x;
    const std::int64_t dy = std::int64_t{p.y} - origin_.y;
    radiusSquared_ = std::max(radiusSquared_, dx * dx + dy * dy);
    if (measured_) largest_ = std::max(largest_, Numerator(p, reference_) * inverseLength_);
  }

  // After measuring the window of `chord`: its interior's largest distance from it.
  void Rebase(const Chord& chord, double largest) {
    reference_ = chord;
    inverseLength_ = 1.0 / chord.length;
    lengthSquared_ = chord.dx * chord.dx + chord.dy * chord.dy;
    largest_ = largest;
    measured_ = true;
  }

  // Whether no interior point can lie `threshold` or farther from the chord (dx, dy), which is
  // not of zero length. R sin(theta) < room is tested squared, as
  //     R^2 cross^2 < room^2 |D0|^2 |D|^2,
  // cross the exact cross product of the two chords, so that no root or division is needed.
  // The margin covers the few rounding errors of this test and of the exact distances it
  // bounds, each a relative 2^-53: a window that the exact distances would cut is never ruled
  // out.
  bool RulesOutCut(double dx, double dy, double threshold) const {
    if (!measured_) return false;
    constexpr double kMargin = 1e-9;
    const double room = threshold * (1.0 - kMargin) - largest_;
    if (!(room > 0.0)) return false;
    const double cross = reference_.dx * dy - reference_.dy * dx;
    return static_cast<double>(radiusSquared_) * cross * cross <
           room * room * lengthSquared_ * (dx * dx + dy * dy);
  }

 private:
  CvPoint origin_;
  std::int64_t radiusSquared_ = 0;
  bool measured_ = false;
  Chord reference_{};
  double inverseLength_ = 0.0;
  double lengthSquared_ = 0.0;
  double largest_ = 0.0;
};

}  // namespace pemko::detail

#endif  // PEMKO_GEOMETRY_CHORD_WINDOW_H
