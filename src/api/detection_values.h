// A detected Marker as the value the MarkerDetector returns.
#ifndef PEMKO_API_DETECTION_VALUES_H
#define PEMKO_API_DETECTION_VALUES_H

#include "pemko.h"
#include "pemko/detector.hpp"

namespace pemko::detail {

// `unitsPerModelUnit` scales translations: 1 keeps model units, the marker's side in metres
// over Marker::MarkerScale gives metres.
Detection DetectionFromMarker(const Marker& marker, double unitsPerModelUnit);

}  // namespace pemko::detail

#endif  // PEMKO_API_DETECTION_VALUES_H
