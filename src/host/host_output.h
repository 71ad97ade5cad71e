// The result a plug-in host receives: ten records of sixteen doubles, one per marker.
#ifndef PEMKO_HOST_HOST_OUTPUT_H
#define PEMKO_HOST_HOST_OUTPUT_H

#include <cstddef>

#include "pemko.h"

namespace pemko {

constexpr std::size_t kHostRecordCount = 10;
constexpr std::size_t kHostRecordDoubles = 16;
constexpr std::size_t kHostOutputBytes = kHostRecordCount * kHostRecordDoubles * sizeof(double);

// Zeroes all of `out`, then writes record k for each of the detector's first ten markers: its
// model-view matrix (OpenCV camera axes) with the marker's id in place of element 15.
void WriteHostRecords(const Detector& detector, void* out);

}  // namespace pemko

#endif  // PEMKO_HOST_HOST_OUTPUT_H
