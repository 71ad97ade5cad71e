// 32-bit integer arithmetic on point coordinates that wraps round on overflow, as two's
// complement hardware does, instead of being undefined. Coordinates of image size never come
// near it; the exported functions take any int, and must not fail on one.
#ifndef PEMKO_GEOMETRY_WRAPPING_INT_H
#define PEMKO_GEOMETRY_WRAPPING_INT_H

#include <opencv2/core/types_c.h>

#include <cstdint>

namespace pemko::detail {

inline int WrappingAdd(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline int WrappingSub(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

inline int WrappingMul(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// to - from, component by component.
inline CvPoint WrappingDifference(const CvPoint& to, const CvPoint& from) {
  return cvPoint(WrappingSub(to.x, from.x), WrappingSub(to.y, from.y));
}

inline CvPoint WrappingSum(const CvPoint& a, const CvPoint& b) {
  return cvPoint(WrappingAdd(a.x, b.x), WrappingAdd(a.y, b.y));
}

// a.x * b.y - a.y * b.x and a.x * b.x + a.y * b.y.
inline int WrappingCross(const CvPoint& a, const CvPoint& b) {
  return WrappingSub(WrappingMul(a.x, b.y), WrappingMul(a.y, b.x));
}

inline int WrappingDot(const CvPoint& a, const CvPoint& b) {
  return WrappingAdd(WrappingMul(a.x, b.x), WrappingMul(a.y, b.y));
}

}  // namespace pemko::detail

#endif  // PEMKO_GEOMETRY_WRAPPING_INT_H
