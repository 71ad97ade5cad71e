#include "inputs/jpeg_end.h"

namespace pemko::tools {
namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kFirstRestart = 0xD0;
constexpr unsigned char kLastRestart = 0xD7;
constexpr unsigned char kTem = 0x01;  // a marker without a length, like the restarts

bool StandsAlone(unsigned char code) {
  return code == kTem || (code >= kFirstRestart && code <= kLastRestart);
}

// From just after a scan's header to the marker that ends its entropy-coded data: FF 00 is a
// stuffed data byte and a restart marker belongs to the scan. Returns `size` when none is found.
std::size_t EndOfScanData(const unsigned char* bytes, std::size_t at, std::size_t size) {
  for (; at + 1 < size; ++at) {
    if (bytes[at] != kMarker) continue;
    const unsigned char code = bytes[at + 1];
    if (code != 0x00 && code != kMarker && !(code >= kFirstRestart && code <= kLastRestart)) {
      return at;
    }
  }
  return size;
}

}  // namespace

bool IsJpeg(const unsigned char* bytes, std::size_t size) {
  return size >= 3 && bytes[0] == kMarker && bytes[1] == kStartOfImage && bytes[2] == kMarker;
}

bool JpegHasItsEnd(const unsigned char* bytes, std::size_t size) {
  std::size_t at = 2;
  while (at + 1 < size) {
    if (bytes[at] != kMarker) return false;
    const unsigned char code = bytes[at + 1];
    if (code == kMarker) {  // fill bytes before a marker
      ++at;
      continue;
    }
    if (code == kEndOfImage) return true;
    if (StandsAlone(code)) {
      at += 2;
      continue;
    }
    if (at + 3 >= size) return false;
    const std::size_t length = static_cast<std::size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    if (length < 2) return false;
    at += 2 + length;
    if (code == kStartOfScan) at = EndOfScanData(bytes, at, size);
  }
  return false;
}

}  // namespace pemko::tools
