#include "host/host_output.h"

#include <algorithm>
#include <cstring>

namespace pemko {

void WriteHostRecords(const Detector& detector, void* out) {
  auto* records = static_cast<unsigned char*>(out);
  std::memset(records, 0, kHostOutputBytes);
  const std::size_t count =
      std::min<std::size_t>(detector.GetCountOfMarkersFound(), kHostRecordCount);
  for (std::size_t k = 0; k < count; ++k) {
    const Marker& marker = detector.GetMarker(static_cast<unsigned int>(k));
    double matrix[kHostRecordDoubles];
    marker.GetOpenGlMatrix(matrix, false);
    // Element 15 of a pose matrix is always 1; the host gets the id there instead.
    matrix[kHostRecordDoubles - 1] = marker.id;
    std::memcpy(records + k * sizeof matrix, matrix, sizeof matrix);
  }
}

}  // namespace pemko
