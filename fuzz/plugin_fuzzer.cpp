// The plug-in as a host drives it: init with any size, from 0 to huge and negative, sizes that
// change between frames, frames in the host layout with junk in the three bytes above each pixel,
// process before any init, null pointers. The module state carries over from input to input, as
// it does in a host. Every output must be ten records, each all zero or a marker's finite matrix
// with its id in element 15.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_frames.h"
#include "pemko.h"

namespace {

constexpr std::size_t kRecords = 10;
constexpr std::size_t kRecordDoubles = 16;
// Frames larger than this are not built: the host would have to hand over 12 bytes a pixel.
constexpr std::int64_t kLargestBuiltFrame = 200 * 200;

struct Size {
  int width = 0;
  int height = 0;
};

bool Accepted(const Size& s) {
  return s.width >= 1 && s.height >= 1 && s.width <= pemko::Detector::MaxFrameSide &&
         s.height <= pemko::Detector::MaxFrameSide &&
         std::int64_t{s.width} * s.height <= pemko::Detector::MaxFramePixels;
}

void CheckOutput(const double* out) {
  for (std::size_t r = 0; r < kRecords; ++r) {
    const double* record = out + r * kRecordDoubles;
    bool zero = true;
    for (std::size_t i = 0; i < kRecordDoubles; ++i) zero = zero && record[i] == 0.0;
    if (zero) continue;
    for (std::size_t i = 0; i < kRecordDoubles; ++i)
      if (!std::isfinite(record[i])) std::abort();
    const double id = record[kRecordDoubles - 1];
    if (id < 0 || id > 7 || id != std::floor(id)) std::abort();
  }
}

// Sizes at the limits and beyond, where 32-bit products overflow and OpenCV's warps give up.
int EdgeSide(FuzzedDataProvider& data) {
  const int sides[] = {0,     1,     2,     -1,    31,    32765, 32766,  32767,
                       32768, 46340, 46341, 46400, 65536, 65537, INT_MAX, INT_MIN};
  return sides[data.ConsumeIntegralInRange<std::size_t>(0, std::size(sides) - 1)];
}

Size NextSize(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      return {data.ConsumeIntegralInRange<int>(-2, 200), data.ConsumeIntegralInRange<int>(-2, 200)};
    case 1:
      return {data.ConsumeIntegral<int>(), data.ConsumeIntegral<int>()};
    default:
      return data.ConsumeBool() ? Size{EdgeSide(data), data.ConsumeIntegralInRange<int>(1, 64)}
                                : Size{data.ConsumeIntegralInRange<int>(1, 64), EdgeSide(data)};
  }
}

// The frame in the host layout: bottom row first, each byte widened to a 32-bit little-endian
// value whose upper bytes are junk.
std::vector<unsigned char> HostFrame(FuzzedDataProvider& data, const Size& size) {
  const cv::Mat image = pemko::fuzz::DrawFrame(data, cv::Size(size.width, size.height));
  const std::uint32_t junk = data.ConsumeIntegral<std::uint32_t>();
  std::vector<unsigned char> host(std::size_t{12} * size.width * size.height);
  const std::size_t rowValues = std::size_t{3} * size.width;
  for (int r = 0; r < size.height; ++r) {
    const unsigned char* row = image.ptr<unsigned char>(size.height - 1 - r);
    for (std::size_t i = 0; i < rowValues; ++i) {
      const std::uint32_t upper = (junk * static_cast<std::uint32_t>(i + 1)) & 0xFFFFFF00u;
      const std::uint32_t value = upper | row[i];
      unsigned char* out = &host[4 * (r * rowValues + i)];
      for (int b = 0; b < 4; ++b) out[b] = static_cast<unsigned char>(value >> (8 * b));
    }
  }
  return host;
}

Size current;
bool initialised = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  double out[kRecords * kRecordDoubles];
  for (int step = 0; step < 8 && data.remaining_bytes() > 0; ++step) {
    switch (data.ConsumeIntegralInRange<int>(0, 4)) {
      case 0:
      case 1:
        current = NextSize(data);
        initialised = true;
        init(current.width, current.height);
        break;
      case 2:
        std::memset(out, 0xAB, sizeof out);
        process(nullptr, out);
        CheckOutput(out);
        process(out, nullptr);
        break;
      default: {
        std::memset(out, 0xAB, sizeof out);
        if (initialised && Accepted(current)) {
          if (std::int64_t{current.width} * current.height > kLargestBuiltFrame) break;
          const std::vector<unsigned char> frame = HostFrame(data, current);
          process(frame.data(), out);
        } else {
          // Nothing of the frame may be read: a size the detector refuses, or no init yet.
          const std::vector<unsigned char> frame(12);
          process(frame.data(), out);
        }
        CheckOutput(out);
      }
    }
  }
  return 0;
}
