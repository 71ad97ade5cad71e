// Competition between candidate quads of one contour.
#include <cmath>

#include "pemko.h"

namespace pemko {

// The candidate's corner 0 of a two-partial-edge quad is rebuilt, no contour point, so its
// first contour corner is corner 1.
bool Quad::CheckCollision(const Quad& other) const {
  if (contour != other.contour) return false;
  const int first = other.quality.category == QUAD_TWO_PARTIAL_EDGES
                        ? other.corners[1].contourIndex
                        : other.corners[0].contourIndex;
  const int last = other.corners[3].contourIndex;
  for (const Corner& corner : corners) {
    if (corner.contourIndex == first || corner.contourIndex == last) return true;
  }
  return false;
}

// Valid before invalid, then the lower category, then a supported perimeter longer by more
// than a fifth, then a squared cosine sum smaller by more than a fifth; the fifths are of this
// quad's own values. Otherwise the longer perimeter wins, and a tie wins nothing.
bool Quad::IsBetterThan(const Quad& other) const {
  if (quality.isValid != other.quality.isValid) return quality.isValid;
  if (quality.category != other.quality.category) {
    return static_cast<int>(quality.category) < static_cast<int>(other.quality.category);
  }
  const double perimeterGain = quality.supportedPerimeter - other.quality.supportedPerimeter;
  if (std::abs(perimeterGain) > quality.supportedPerimeter / 5.0) return perimeterGain > 0;
  const double cosineGain = quality.squaredCosineSum - other.quality.squaredCosineSum;
  if (std::abs(cosineGain) > quality.squaredCosineSum / 5.0) return cosineGain < 0;
  return perimeterGain > 0;
}

}  // namespace pemko
