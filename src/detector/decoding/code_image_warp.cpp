#include "detector/decoding/code_image_warp.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include <opencv2/core/hal/intrin.hpp>

namespace pemko::detail {

namespace {

// OpenCV's fixed-point layout: source coordinates in 1/32 pixel, bilinear weights summing to
// 1 << 15.
constexpr int kFractionBits = 5;
constexpr int kFractions = 1 << kFractionBits;
constexpr int kFractionMask = kFractions - 1;
constexpr int kBlockSide = 32;
// Columns taken through the stages together: enough that the stores of one stage have left the
// processor before the next stage loads them.
constexpr int kChunk = 64;

// The stages below take one chunk of a block row at a time: the mapping in OpenCV's universal
// intrinsics, with the arithmetic of OpenCV's own vector code; the tap offsets in a plain loop
// that the compiler vectorises; the interpolation eight columns to a vector, its lanes filled by
// scalar loads of the taps. Columns that do not fill a vector go one by one.
struct Chunk {
  int count;
  int fixedX[kChunk];
  int fixedY[kChunk];
  unsigned offset[kChunk];  // of the top-left tap from the source origin
  std::int16_t fractionX[kChunk];
  std::int16_t fractionY[kChunk];
};

// The destination-to-source map, evaluated as OpenCV does at the first column of a block.
struct BlockRow {
  const cv::Matx33d* map;
  double x0;
  double y0;
  double w0;
};

// The transform in double precision, inverted as OpenCV does it (a singular transform gives the
// zero map, so every pixel samples the source origin).
cv::Matx33d InverseMap(const cv::Matx33f& transform) {
  cv::Matx33d map = transform;
  cv::Mat header(map, false);
  cv::invert(header, header, cv::DECOMP_LU);
  return map;
}

// OpenCV works through the destination in blocks of about 32 x 32 pixels and evaluates the map
// at each block's first column, stepping from there; the doubles depend on that starting point.
int BlockWidth(const cv::Size& size) {
  const int blockHeight = std::min(kBlockSide / 2, size.height);
  return std::min(kBlockSide * kBlockSide / blockHeight, size.width);
}

// True when over columns [first, first + count) of the block row the denominator keeps one sign
// well away from 0 and every fixed-point coordinate stays well within 32 bits, with room for
// rounding: there OpenCV's guards against 0, overflow and non-numbers change nothing.
bool IsTame(const BlockRow& row, int first, int count) {
  const cv::Matx33d& m = *row.map;
  const double last = first + count - 1;
  const double wFirst = row.w0 + m(2, 0) * first;
  const double wLast = row.w0 + m(2, 0) * last;
  if (!(wFirst > 0 && wLast > 0) && !(wFirst < 0 && wLast < 0)) return false;
  const double wMin = std::min(std::fabs(wFirst), std::fabs(wLast));
  const double wScale = std::fabs(row.w0) + std::fabs(m(2, 0)) * last;
  if (!(wMin > 1e-9 * wScale)) return false;
  const double x = std::fabs(row.x0) + std::fabs(m(0, 0)) * last;
  const double y = std::fabs(row.y0) + std::fabs(m(1, 0)) * last;
  return std::max(x, y) * kFractions / wMin * 1.00001 < 1e9;
}

// Fixed-point coordinates where IsTame holds: OpenCV's arithmetic without its guards, four
// columns at a time and the rest one by one, rounded half to even as OpenCV rounds.
void MapTame(const BlockRow& row, int first, Chunk& chunk) {
  const double mx = (*row.map)(0, 0);
  const double my = (*row.map)(1, 0);
  const double mw = (*row.map)(2, 0);
  int k = 0;
#if CV_SIMD128_64F
  constexpr int kMapLanes = 4;
  const cv::v_float64x2 fractions = cv::v_setall_f64(kFractions);
  const cv::v_float64x2 x0 = cv::v_setall_f64(row.x0);
  const cv::v_float64x2 y0 = cv::v_setall_f64(row.y0);
  const cv::v_float64x2 w0 = cv::v_setall_f64(row.w0);
  const cv::v_float64x2 stepX = cv::v_setall_f64(mx);
  const cv::v_float64x2 stepY = cv::v_setall_f64(my);
  const cv::v_float64x2 stepW = cv::v_setall_f64(mw);
  for (; k + kMapLanes <= chunk.count; k += kMapLanes) {
    cv::v_float64x2 x[2];
    cv::v_float64x2 y[2];
    for (int half = 0; half < 2; ++half) {
      const double column = first + k + 2 * half;
      const cv::v_float64x2 columns(column, column + 1);
      const cv::v_float64x2 w = fractions / (w0 + stepW * columns);
      x[half] = (x0 + stepX * columns) * w;
      y[half] = (y0 + stepY * columns) * w;
    }
    cv::v_store(chunk.fixedX + k, cv::v_round(x[0], x[1]));
    cv::v_store(chunk.fixedY + k, cv::v_round(y[0], y[1]));
  }
#endif
  for (; k < chunk.count; ++k) {
    const double column = first + k;
    const double w = kFractions / (row.w0 + mw * column);
    chunk.fixedX[k] = cvRound((row.x0 + mx * column) * w);
    chunk.fixedY[k] = cvRound((row.y0 + my * column) * w);
  }
}

// OpenCV's vector code turns a coordinate that is not a number into INT_MIN, its scalar code
// into INT_MAX, and it saturates the whole-pixel part to 16 bits; with images below 32767 pixels
// none of that moves a tap between inside and outside, so the clamp to 32 bits is all it takes.
int RoundGuarded(double v) {
  if (std::isnan(v)) return INT_MIN;
  return static_cast<int>(std::nearbyint(std::clamp(v, double{INT_MIN}, double{INT_MAX})));
}

// Fixed-point coordinates with all of OpenCV's guards: a zero denominator gives the source
// origin, and overflow is clamped.
void MapGuarded(const BlockRow& row, int first, Chunk& chunk) {
  const cv::Matx33d& m = *row.map;
  for (int k = 0; k < chunk.count; ++k) {
    const int column = first + k;
    double w = row.w0 + m(2, 0) * column;
    w = w != 0 ? kFractions / w : 0;
    chunk.fixedX[k] = RoundGuarded((row.x0 + m(0, 0) * column) * w);
    chunk.fixedY[k] = RoundGuarded((row.y0 + m(1, 0) * column) * w);
  }
}

// Tap offsets and fractions of the chunk's columns; true when all their taps lie inside.
bool LocateTaps(const cv::Mat& src, Chunk& chunk) {
  const unsigned lastX = static_cast<unsigned>(std::max(src.cols - 1, 0));
  const unsigned lastY = static_cast<unsigned>(std::max(src.rows - 1, 0));
  const unsigned step = static_cast<unsigned>(src.step);
  int outside = 0;
  for (int k = 0; k < chunk.count; ++k) {
    const unsigned cellX = static_cast<unsigned>(chunk.fixedX[k] >> kFractionBits);
    const unsigned cellY = static_cast<unsigned>(chunk.fixedY[k] >> kFractionBits);
    chunk.offset[k] = cellY * step + cellX;
    outside |= static_cast<int>(cellX >= lastX) | static_cast<int>(cellY >= lastY);
    chunk.fractionX[k] = static_cast<std::int16_t>(chunk.fixedX[k] & kFractionMask);
    chunk.fractionY[k] = static_cast<std::int16_t>(chunk.fixedY[k] & kFractionMask);
  }
  return outside == 0;
}

// Two horizontally adjacent taps, the left one in the low byte.
std::int16_t Pair(const uchar* p) { return static_cast<std::int16_t>(p[0] | p[1] << 8); }

// A tap outside the source takes the border value 0.
int Tap(const cv::Mat& src, int x, int y) {
  const bool inside = static_cast<unsigned>(x) < static_cast<unsigned>(src.cols) &&
                      static_cast<unsigned>(y) < static_cast<unsigned>(src.rows);
  return inside ? src.ptr(y)[x] : 0;
}

std::int16_t PairAtBorder(const cv::Mat& src, int x, int y) {
  return static_cast<std::int16_t>(Tap(src, x, y) | Tap(src, x + 1, y) << 8);
}

// The same interpolation on one column (int) and on eight (OpenCV's 16-bit lanes).
int Splat(int, int value) { return value; }
int MulLow(int a, int b) { return a * b; }
#if CV_SIMD128
cv::v_int16x8 Splat(const cv::v_int16x8&, int value) {
  return cv::v_setall_s16(static_cast<short>(value));
}
cv::v_int16x8 MulLow(const cv::v_int16x8& a, const cv::v_int16x8& b) {
  return cv::v_mul_wrap(a, b);
}
#endif

// Bilinear interpolation with OpenCV's rounding. Its weights are 32 times the products of the
// fractions used here, so its (sum + 2^14) >> 15 equals (sum + 2^9) >> 10 here. That sum needs
// 18 bits; taken as 32 h + l, with h from the whole 1/32 steps of the row values and l from what
// is left, (32 h + l + 2^9) >> 10 = (h + ((l + 2^9) >> 5)) >> 5 stays within 15 bits, where the
// saturating 16-bit sums of the lanes never saturate.
template <typename T>
T Interpolate(T top, T bottom, T fx, T fy) {
  const T low = Splat(top, 255);
  const T mask = Splat(top, kFractionMask);
  const T gx = Splat(top, kFractions) - fx;
  const T gy = Splat(top, kFractions) - fy;
  const T upper = MulLow(gx, top & low) + MulLow(fx, (top >> 8) & low);
  const T lower = MulLow(gx, bottom & low) + MulLow(fx, (bottom >> 8) & low);
  const T h = MulLow(gy, upper >> kFractionBits) + MulLow(fy, lower >> kFractionBits);
  const T l = MulLow(gy, upper & mask) + MulLow(fy, lower & mask) + Splat(top, 1 << 9);
  return (h + (l >> kFractionBits)) >> kFractionBits;
}

#if CV_SIMD128
constexpr int kLanes = cv::v_int16x8::nlanes;

// The taps of columns k ... k + 7, fetched by pairs(column, top, bottom), straight into lanes.
template <typename Pairs>
void GatherLanes(Pairs pairs, int k, cv::v_int16x8& top, cv::v_int16x8& bottom) {
  std::int16_t t[kLanes];
  std::int16_t b[kLanes];
  for (int lane = 0; lane < kLanes; ++lane) pairs(k + lane, t[lane], b[lane]);
  top = cv::v_int16x8(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
  bottom = cv::v_int16x8(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}
#endif

// Interpolates the chunk's columns into `pixels` and widens `range` to their values;
// pairs(k, top, bottom) fetches the taps of column k.
template <typename Pairs>
void InterpolateChunk(const Chunk& chunk, Pairs pairs, uchar* pixels, GreyRange& range) {
  int k = 0;
#if CV_SIMD128
  cv::v_int16x8 darkest = cv::v_setall_s16(UCHAR_MAX);
  cv::v_int16x8 brightest = cv::v_setzero_s16();
  for (; k + kLanes <= chunk.count; k += kLanes) {
    cv::v_int16x8 top;
    cv::v_int16x8 bottom;
    GatherLanes(pairs, k, top, bottom);
    const cv::v_int16x8 value =
        Interpolate(top, bottom, cv::v_load(chunk.fractionX + k), cv::v_load(chunk.fractionY + k));
    darkest = cv::v_min(darkest, value);
    brightest = cv::v_max(brightest, value);
    cv::v_pack_u_store(pixels + k, value);
  }
  range.darkest = std::min<int>(range.darkest, cv::v_reduce_min(darkest));
  range.brightest = std::max<int>(range.brightest, cv::v_reduce_max(brightest));
#endif
  for (; k < chunk.count; ++k) {
    std::int16_t top;
    std::int16_t bottom;
    pairs(k, top, bottom);
    const int value = Interpolate<int>(top, bottom, chunk.fractionX[k], chunk.fractionY[k]);
    pixels[k] = static_cast<uchar>(value);
    range.darkest = std::min(range.darkest, value);
    range.brightest = std::max(range.brightest, value);
  }
}

void SampleChunk(const cv::Mat& src, const Chunk& chunk, bool allInside, uchar* pixels,
                 GreyRange& range) {
  const uchar* origin = src.data;
  const size_t step = src.step;
  if (allInside) {
    InterpolateChunk(
        chunk,
        [&](int k, std::int16_t& top, std::int16_t& bottom) {
          const uchar* p = origin + chunk.offset[k];
          top = Pair(p);
          bottom = Pair(p + step);
        },
        pixels, range);
    return;
  }
  const unsigned lastX = static_cast<unsigned>(std::max(src.cols - 1, 0));
  const unsigned lastY = static_cast<unsigned>(std::max(src.rows - 1, 0));
  InterpolateChunk(
      chunk,
      [&](int k, std::int16_t& top, std::int16_t& bottom) {
        const int x = chunk.fixedX[k] >> kFractionBits;
        const int y = chunk.fixedY[k] >> kFractionBits;
        if (static_cast<unsigned>(x) < lastX && static_cast<unsigned>(y) < lastY) {
          const uchar* p = origin + chunk.offset[k];
          top = Pair(p);
          bottom = Pair(p + step);
        } else {
          top = PairAtBorder(src, x, y);
          bottom = PairAtBorder(src, x, y + 1);
        }
      },
      pixels, range);
}

void WarpBlockRow(const cv::Mat& src, const BlockRow& row, int width, uchar* pixels,
                  Chunk& chunk, GreyRange& range) {
  for (int first = 0; first < width; first += kChunk) {
    chunk.count = std::min(kChunk, width - first);
    if (IsTame(row, first, chunk.count)) {
      MapTame(row, first, chunk);
    } else {
      MapGuarded(row, first, chunk);
    }
    const bool allInside = LocateTaps(src, chunk);
    SampleChunk(src, chunk, allInside, pixels + first, range);
  }
}

}  // namespace

GreyRange WarpPerspectiveBilinear(const cv::Mat& src, cv::Mat& dst, const cv::Matx33f& transform) {
  const cv::Matx33d m = InverseMap(transform);
  const int blockWidth = BlockWidth(dst.size());
  GreyRange range{UCHAR_MAX, 0};
  Chunk chunk;
  for (int y = 0; y < dst.rows; ++y) {
    for (int xb = 0; xb < dst.cols; xb += blockWidth) {
      const BlockRow row{&m, m(0, 0) * xb + m(0, 1) * y + m(0, 2),
                         m(1, 0) * xb + m(1, 1) * y + m(1, 2),
                         m(2, 0) * xb + m(2, 1) * y + m(2, 2)};
      WarpBlockRow(src, row, std::min(blockWidth, dst.cols - xb), dst.ptr(y) + xb, chunk, range);
    }
  }
  return range;
}

}  // namespace pemko::detail
