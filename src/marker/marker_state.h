// How a marker came to be in the current frame (Marker::state).
#ifndef PEMKO_MARKER_MARKER_STATE_H
#define PEMKO_MARKER_MARKER_STATE_H

namespace pemko {

constexpr int kMarkerDecoded = 0;  // found by code reading
constexpr int kMarkerKept = 1;     // carried over by tracking, corners and pose unchanged
constexpr int kMarkerUpdated = 2;  // carried over by tracking, corners and pose from a new quad

}  // namespace pemko

#endif  // PEMKO_MARKER_MARKER_STATE_H
