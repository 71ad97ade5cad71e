// Frames as a plug-in host hands them over: height rows of 3 * width little-endian 32-bit values,
// the bottom row first, only the low byte of each value meaningful. The detector reads top-down
// rows of 8-bit values, so every frame is flipped and narrowed into a buffer of its own.
#ifndef PEMKO_HOST_HOST_FRAME_H
#define PEMKO_HOST_HOST_FRAME_H

#include <opencv2/core/core_c.h>

#include <vector>

namespace pemko {

// Writes the 3 * width * height bytes of the top-down image: image row r is host row
// height - 1 - r, and each value contributes its least significant byte. The channels keep
// their order.
void ConvertHostPixels(const void* hostPixels, int width, int height, unsigned char* image);

// The header the detector reads: 8-bit, three interleaved channels, top-left origin, rows of
// exactly 3 * width bytes (no padding) over `data`.
IplImage MakeFrameHeader(int width, int height, unsigned char* data);

// One converted frame and its header. The buffer is kept from call to call, so a host that
// sends frames of one size pays for one allocation.
class HostFrame {
 public:
  // The returned header points into this object and stays valid until the next Convert.
  IplImage* Convert(const void* hostPixels, int width, int height);

 private:
  std::vector<unsigned char> pixels;
  IplImage header{};
};

}  // namespace pemko

#endif  // PEMKO_HOST_HOST_FRAME_H
