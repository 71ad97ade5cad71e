// How a marker's corners pair with a new quad's: the question tracking asks of every quad.
#ifndef PEMKO_MARKER_CORNER_PAIRING_H
#define PEMKO_MARKER_CORNER_PAIRING_H

#include <opencv2/core/core_c.h>

#include "pemko.h"

namespace pemko::detail {

struct CornerPairing {
  double distanceSum;  // the four corner distances added up, in pixels
  int shift;           // marker corner j pairs with quad corner (shift + j) mod 4; -1 for none
};

// The cyclic pairing with the smallest distance sum, the smaller shift on equal sums. Sums of
// 1e10 and more (only coordinates that are not finite or absurdly large give them) pair nothing:
// the sum is then 1e10 and the shift -1.
CornerPairing BestCornerPairing(const CvPoint2D32f markerCorners[4], const Quad& quad);

}  // namespace pemko::detail

#endif  // PEMKO_MARKER_CORNER_PAIRING_H
