// The frame sizes and focal factors a detector accepts (see Detector::MaxFrameSide).
#ifndef PEMKO_DETECTOR_FRAME_LIMITS_H
#define PEMKO_DETECTOR_FRAME_LIMITS_H

#include <cstdint>

#include "pemko.h"

namespace pemko::detail {

inline bool IsAcceptedFrameSize(int width, int height) {
  return width >= 1 && height >= 1 && width <= Detector::MaxFrameSide &&
         height <= Detector::MaxFrameSide &&
         std::int64_t{width} * height <= Detector::MaxFramePixels;
}

// NaN fails both comparisons.
inline bool IsAcceptedFocalFactor(double fov) {
  return fov >= Detector::MinFocalFactor && fov <= Detector::MaxFocalFactor;
}

inline bool IsAcceptedFrame(int width, int height, double fov) {
  return IsAcceptedFrameSize(width, height) && IsAcceptedFocalFactor(fov);
}

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_FRAME_LIMITS_H
