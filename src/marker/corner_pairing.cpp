#include "marker/corner_pairing.h"

namespace pemko::detail {

namespace {

// Larger than any corner-distance sum of finite, sensible coordinates.
constexpr double kNoMatch = 1e10;

}  // namespace

// Only the four cyclic correspondences are tried, so the marker's own corner order, and with it
// its orientation and id, survives whichever corner the quad starts from.
CornerPairing BestCornerPairing(const CvPoint2D32f markerCorners[4], const Quad& quad) {
  CornerPairing best{kNoMatch, -1};
  for (int shift = 0; shift < 4; ++shift) {
    double sum = 0.0;
    for (int j = 0; j < 4; ++j) {
      sum += euclideanDistance(&markerCorners[j], &quad.GetCorner((shift + j) % 4)->point);
    }
    if (sum < best.distanceSum) best = {sum, shift};
  }
  return best;
}

}  // namespace pemko::detail
