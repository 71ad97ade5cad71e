// The frame sizes and focal factors a detector accepts (see Detector::MaxFrameSide).
#ifndef PEMKO_DETECTOR_FRAME_LIMITS_H
#define PEMKO_DETECTOR_FRAME_LIMITS_H

#include <cmath>
#include <cstdint>

#include "pemko.h"

namespace pemko::detail {

inline bool IsAcceptedFrameSize(int width, int height) {
  return width >= 1 && height >= 1 && width <= Detector::MaxFrameSide &&
         height <= Detector::MaxFrameSide &&
         std::int64_t{width} * height <= Detector::MaxFramePixels;
}

// The focal length is kept as a float, so fov * width must be a positive finite one.
inline bool IsAcceptedFocalLength(int width, double fov) {
  const float focalLength = static_cast<float>(fov * width);
  return std::isfinite(focalLength) && focalLength > 0.0f;
}

inline bool IsAcceptedFrame(int width, int height, double fov) {
  return IsAcceptedFrameSize(width, height) && IsAcceptedFocalLength(width, fov);
}

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_FRAME_LIMITS_H
