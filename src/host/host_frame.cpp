#include "host/host_frame.h"

#include <cstddef>
#include <cstring>

namespace pemko {

namespace {

constexpr std::size_t kChannels = 3;
constexpr std::size_t kHostValueBytes = 4;

std::size_t RowBytes(int width) { return kChannels * static_cast<std::size_t>(width); }

}  // namespace

void ConvertHostPixels(const void* hostPixels, int width, int height, unsigned char* image) {
  const auto* host = static_cast<const unsigned char*>(hostPixels);
  const std::size_t rowValues = RowBytes(width);
  for (int r = 0; r < height; ++r) {
    // The values are little-endian whatever the machine, so the low byte comes first.
    const unsigned char* hostRow =
        host + static_cast<std::size_t>(height - 1 - r) * rowValues * kHostValueBytes;
    unsigned char* imageRow = image + static_cast<std::size_t>(r) * rowValues;
    for (std::size_t i = 0; i < rowValues; ++i) imageRow[i] = hostRow[i * kHostValueBytes];
  }
}

IplImage MakeFrameHeader(int width, int height, unsigned char* data) {
  IplImage header;
  std::memset(&header, 0, sizeof header);
  // OpenCV recognises an image header by its size field, so it must be the size of this build's
  // struct (112 bytes only where pointers are 32 bits wide).
  header.nSize = sizeof(IplImage);
  header.nChannels = static_cast<int>(kChannels);
  header.depth = IPL_DEPTH_8U;
  std::memcpy(header.colorModel, "RGB", 4);
  std::memcpy(header.channelSeq, "RGB", 4);
  header.align = IPL_ALIGN_4BYTES;
  header.width = width;
  header.height = height;
  header.widthStep = static_cast<int>(RowBytes(width));
  header.imageSize = header.widthStep * height;
  header.imageData = reinterpret_cast<char*>(data);
  return header;
}

IplImage* HostFrame::Convert(const void* hostPixels, int width, int height) {
  pixels.resize(RowBytes(width) * static_cast<std::size_t>(height));
  ConvertHostPixels(hostPixels, width, height, pixels.data());
  header = MakeFrameHeader(width, height, pixels.data());
  return &header;
}

}  // namespace pemko
