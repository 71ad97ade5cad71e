#include "detector/decoding/code_image_warp.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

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

using Doubles = double __attribute__((vector_size(16)));
using Longs2 = long long __attribute__((vector_size(16)));
using Longs = long long __attribute__((vector_size(32)));
using Ints = int __attribute__((vector_size(16)));
using Ints8 = int __attribute__((vector_size(32)));
using Unsigneds = unsigned __attribute__((vector_size(16)));
using Shorts = short __attribute__((vector_size(16)));
using Bytes = unsigned char __attribute__((vector_size(8)));
constexpr int kDoubleLanes = 2;
constexpr int kIntLanes = 4;
constexpr int kShortLanes = 8;

// Adding 1.5 * 2^52 rounds a double of magnitude below 2^31 to an integer, half to even as the
// processor's conversion does, and leaves that integer in the low 32 bits of the sum.
constexpr double kRoundingShift = 6755399441055744.0;

// One chunk of a block row between the stages.
struct Chunk {
  alignas(16) int fixedX[kChunk];
  alignas(16) int fixedY[kChunk];
  alignas(16) unsigned offset[kChunk];  // of the top-left tap from the source origin
  alignas(16) short fractionX[kChunk];
  alignas(16) short fractionY[kChunk];
  int count;
  int paddedCount;  // count rounded up to whole vectors; the columns past count are mapped too
  bool allInside;   // every column has its four taps inside the source
};

// The destination-to-source map, evaluated as OpenCV does at the first column of a block.
struct BlockRow {
  const cv::Matx33d* map;
  double x0;
  double y0;
  double w0;
};

// The low 32 bits of the four 64-bit lanes of a and b.
Ints LowHalves(Doubles a, Doubles b) {
  const Longs both = __builtin_shufflevector(reinterpret_cast<Longs2>(a),
                                             reinterpret_cast<Longs2>(b), 0, 1, 2, 3);
  return __builtin_convertvector(both, Ints);
}

// The low 16 bits of the eight 32-bit lanes of a and b.
Shorts LowHalves(Ints a, Ints b) {
  const Ints8 both = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
  return __builtin_convertvector(both, Shorts);
}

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

// Fixed-point coordinates where IsTame holds: OpenCV's arithmetic without its guards.
void MapTame(const BlockRow& row, int first, Chunk& chunk) {
  const cv::Matx33d& m = *row.map;
  Doubles column = Doubles{0, 1} + first;
  for (int k = 0; k < chunk.paddedCount; k += kIntLanes) {
    Doubles x[2];
    Doubles y[2];
    for (int half = 0; half < 2; ++half) {
      const Doubles w = kFractions / (row.w0 + m(2, 0) * column);
      x[half] = (row.x0 + m(0, 0) * column) * w + kRoundingShift;
      y[half] = (row.y0 + m(1, 0) * column) * w + kRoundingShift;
      column += kDoubleLanes;
    }
    const Ints fixedX = LowHalves(x[0], x[1]);
    const Ints fixedY = LowHalves(y[0], y[1]);
    std::memcpy(chunk.fixedX + k, &fixedX, sizeof fixedX);
    std::memcpy(chunk.fixedY + k, &fixedY, sizeof fixedY);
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
  for (int k = 0; k < chunk.paddedCount; ++k) {
    const int column = first + k;
    double w = row.w0 + m(2, 0) * column;
    w = w != 0 ? kFractions / w : 0;
    chunk.fixedX[k] = RoundGuarded((row.x0 + m(0, 0) * column) * w);
    chunk.fixedY[k] = RoundGuarded((row.y0 + m(1, 0) * column) * w);
  }
}

// Tap offsets and fractions of the chunk's columns, and whether all their taps lie inside.
void LocateTaps(const cv::Mat& src, Chunk& chunk) {
  const Unsigneds lastX = Unsigneds{} + static_cast<unsigned>(std::max(src.cols - 1, 0));
  const Unsigneds lastY = Unsigneds{} + static_cast<unsigned>(std::max(src.rows - 1, 0));
  const unsigned step = static_cast<unsigned>(src.step);
  Ints inside = Ints{} - 1;
  for (int k = 0; k < chunk.paddedCount; k += kShortLanes) {
    Ints fraction[2][2];
    for (int half = 0; half < 2; ++half) {
      const int at = k + half * kIntLanes;
      Ints x;
      Ints y;
      std::memcpy(&x, chunk.fixedX + at, sizeof x);
      std::memcpy(&y, chunk.fixedY + at, sizeof y);
      const Unsigneds cellX = reinterpret_cast<Unsigneds>(x >> kFractionBits);
      const Unsigneds cellY = reinterpret_cast<Unsigneds>(y >> kFractionBits);
      const Unsigneds offset = cellY * step + cellX;
      std::memcpy(chunk.offset + at, &offset, sizeof offset);
      const Ints padding = Ints{0, 1, 2, 3} >= chunk.count - at;
      inside &= ((cellX < lastX) & (cellY < lastY)) | padding;
      fraction[0][half] = x & kFractionMask;
      fraction[1][half] = y & kFractionMask;
    }
    const Shorts fx = LowHalves(fraction[0][0], fraction[0][1]);
    const Shorts fy = LowHalves(fraction[1][0], fraction[1][1]);
    std::memcpy(chunk.fractionX + k, &fx, sizeof fx);
    std::memcpy(chunk.fractionY + k, &fy, sizeof fy);
  }
  chunk.allInside = true;
  for (int lane = 0; lane < kIntLanes; ++lane) chunk.allInside = chunk.allInside && inside[lane];
}

// Two horizontally adjacent taps, the left one in the low byte.
short Pair(const uchar* p) { return static_cast<short>(p[0] | p[1] << 8); }

// A tap outside the source takes the border value 0.
int Tap(const cv::Mat& src, int x, int y) {
  const bool inside = static_cast<unsigned>(x) < static_cast<unsigned>(src.cols) &&
                      static_cast<unsigned>(y) < static_cast<unsigned>(src.rows);
  return inside ? src.ptr(y)[x] : 0;
}

short PairAtBorder(const cv::Mat& src, int x, int y) {
  return static_cast<short>(Tap(src, x, y) | Tap(src, x + 1, y) << 8);
}

// Bilinear interpolation with OpenCV's rounding. Its weights are 32 times the products of the
// fractions used here, so its (sum + 2^14) >> 15 equals (sum + 2^9) >> 10 here. That sum needs
// 18 bits; taken as 32 h + l, with h from the whole 1/32 steps of the row values and l from what
// is left, (32 h + l + 2^9) >> 10 = (h + ((l + 2^9) >> 5)) >> 5 stays within 16 bits.
template <typename T>
T Interpolate(T top, T bottom, T fx, T fy) {
  const T gx = kFractions - fx;
  const T gy = kFractions - fy;
  const T upper = gx * (top & 255) + fx * ((top >> 8) & 255);
  const T lower = gx * (bottom & 255) + fx * ((bottom >> 8) & 255);
  const T h = gy * (upper >> kFractionBits) + fy * (lower >> kFractionBits);
  const T l = gy * (upper & kFractionMask) + fy * (lower & kFractionMask) + (1 << 9);
  return (h + (l >> kFractionBits)) >> kFractionBits;
}

// Where the destination pixels of one chunk go, and the grey range so far.
struct Output {
  uchar* pixels;
  Shorts darkest;
  Shorts brightest;
  GreyRange range;  // of the pixels not counted in the vectors
};

// Interpolates the chunk's columns; pairs(k, top, bottom) fetches the taps of column k.
template <typename Pairs>
void InterpolateChunk(const Chunk& chunk, Pairs pairs, Output& out) {
  int k = 0;
  for (; k + kShortLanes <= chunk.count; k += kShortLanes) {
    Shorts top;
    Shorts bottom;
    for (int lane = 0; lane < kShortLanes; ++lane) {
      short upper;
      short lower;
      pairs(k + lane, upper, lower);
      top[lane] = upper;
      bottom[lane] = lower;
    }
    Shorts fx;
    Shorts fy;
    std::memcpy(&fx, chunk.fractionX + k, sizeof fx);
    std::memcpy(&fy, chunk.fractionY + k, sizeof fy);
    const Shorts value = Interpolate(top, bottom, fx, fy);
    out.darkest = out.darkest < value ? out.darkest : value;
    out.brightest = out.brightest > value ? out.brightest : value;
    const Bytes bytes = __builtin_convertvector(value, Bytes);
    std::memcpy(out.pixels + k, &bytes, sizeof bytes);
  }
  for (; k < chunk.count; ++k) {
    short upper;
    short lower;
    pairs(k, upper, lower);
    const int value = Interpolate<int>(upper, lower, chunk.fractionX[k], chunk.fractionY[k]);
    out.pixels[k] = static_cast<uchar>(value);
    out.range.darkest = std::min(out.range.darkest, value);
    out.range.brightest = std::max(out.range.brightest, value);
  }
}

void SampleChunk(const cv::Mat& src, const Chunk& chunk, Output& out) {
  const uchar* origin = src.data;
  const size_t step = src.step;
  if (chunk.allInside) {
    InterpolateChunk(
        chunk,
        [&](int k, short& top, short& bottom) {
          const uchar* p = origin + chunk.offset[k];
          top = Pair(p);
          bottom = Pair(p + step);
        },
        out);
    return;
  }
  const unsigned lastX = static_cast<unsigned>(std::max(src.cols - 1, 0));
  const unsigned lastY = static_cast<unsigned>(std::max(src.rows - 1, 0));
  InterpolateChunk(
      chunk,
      [&](int k, short& top, short& bottom) {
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
      out);
}

void WarpBlockRow(const cv::Mat& src, const BlockRow& row, int width, Chunk& chunk, Output& out) {
  uchar* const start = out.pixels;
  for (int first = 0; first < width; first += kChunk) {
    chunk.count = std::min(kChunk, width - first);
    chunk.paddedCount = (chunk.count + kShortLanes - 1) / kShortLanes * kShortLanes;
    if (IsTame(row, first, chunk.count)) {
      MapTame(row, first, chunk);
    } else {
      MapGuarded(row, first, chunk);
    }
    LocateTaps(src, chunk);
    out.pixels = start + first;
    SampleChunk(src, chunk, out);
  }
}

}  // namespace

GreyRange WarpPerspectiveBilinear(const cv::Mat& src, cv::Mat& dst, const cv::Matx33f& transform) {
  const cv::Matx33d m = InverseMap(transform);
  const int blockWidth = BlockWidth(dst.size());
  Output out{nullptr, Shorts{} + UCHAR_MAX, Shorts{}, {UCHAR_MAX, 0}};
  Chunk chunk;
  for (int y = 0; y < dst.rows; ++y) {
    for (int xb = 0; xb < dst.cols; xb += blockWidth) {
      const BlockRow row{&m, m(0, 0) * xb + m(0, 1) * y + m(0, 2),
                         m(1, 0) * xb + m(1, 1) * y + m(1, 2),
                         m(2, 0) * xb + m(2, 1) * y + m(2, 2)};
      out.pixels = dst.ptr(y) + xb;
      WarpBlockRow(src, row, std::min(blockWidth, dst.cols - xb), chunk, out);
    }
  }
  GreyRange range = out.range;
  for (int lane = 0; lane < kShortLanes; ++lane) {
    range.darkest = std::min(range.darkest, static_cast<int>(out.darkest[lane]));
    range.brightest = std::max(range.brightest, static_cast<int>(out.brightest[lane]));
  }
  return range;
}

}  // namespace pemko::detail
