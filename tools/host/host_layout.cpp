/*
 * Converts between OpenCV images, stored top row first, and the plug-in's bottom-up buffer of
 * 32-bit values. FromImage fills a buffer through SetValue; Value and SetValue both find their
 * bytes through Offset, so the row flip lives in one place.
 */
#include "host/host_layout.h"

#include <opencv2/core.hpp>

namespace pemko::host {

namespace {

constexpr std::size_t kChannels = 3;
constexpr std::size_t kValueBytes = 4;
constexpr std::uint32_t kPixelMask = 0xFFu;

}  // namespace

// Widened to size_t before multiplying, so that large sizes do not overflow int.
HostFrameBuffer::HostFrameBuffer(int width, int height)
    : width_(width),
      height_(height),
      bytes_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kChannels *
             kValueBytes) {}

HostFrameBuffer HostFrameBuffer::FromImage(const cv::Mat& image, std::uint32_t upperBytes) {
  CV_Assert(image.depth() == CV_8U && image.channels() == static_cast<int>(kChannels));
  HostFrameBuffer frame(image.cols, image.rows);
  // Clears the low byte so that the OR below cannot alter a pixel: upperBytes 0x12345678 with
  // pixel 0x9A gives 0x1234569A.
  const std::uint32_t upper = upperBytes & ~kPixelMask;
  for (int y = 0; y < image.rows; ++y) {
    const auto* row = image.ptr<unsigned char>(y);
    for (int x = 0; x < image.cols; ++x) {
      for (std::size_t k = 0; k < kChannels; ++k) {
        frame.SetValue(x, y, static_cast<int>(k), upper | row[x * kChannels + k]);
      }
    }
  }
  return frame;
}

// No range check: x, y and k must lie inside the image. In a 4 x 3 frame, x=1, y=0, k=2 is host
// row 2, value (2*4+1)*3+2 = 29, byte 116.
std::size_t HostFrameBuffer::Offset(int x, int y, int k) const {
  const std::size_t hostRow = static_cast<std::size_t>(height_ - 1 - y);
  const std::size_t value =
      (hostRow * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * kChannels +
      static_cast<std::size_t>(k);
  return value * kValueBytes;
}

std::uint32_t HostFrameBuffer::Value(int x, int y, int k) const {
  const unsigned char* v = bytes_.data() + Offset(x, y, k);
  // Built byte by byte, so the result does not depend on the machine's byte order.
  return static_cast<std::uint32_t>(v[0]) | static_cast<std::uint32_t>(v[1]) << 8 |
         static_cast<std::uint32_t>(v[2]) << 16 | static_cast<std::uint32_t>(v[3]) << 24;
}

void HostFrameBuffer::SetValue(int x, int y, int k, std::uint32_t value) {
  unsigned char* v = bytes_.data() + Offset(x, y, k);
  for (std::size_t b = 0; b < kValueBytes; ++b) {
    v[b] = static_cast<unsigned char>(value >> (8 * b));
  }
}

}  // namespace pemko::host
