// Frames in the layout the pemko plug-in's process() reads: height rows of 3 * width
// little-endian 32-bit values, the bottom row of the image first. Only the low byte of a value is
// a pixel; the plug-in ignores the three bytes above it.
#ifndef PEMKO_TOOLS_HOST_HOST_LAYOUT_H
#define PEMKO_TOOLS_HOST_HOST_LAYOUT_H

#include <opencv2/core/mat.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pemko::host {

class HostFrameBuffer {
 public:
  // All values zero.
  HostFrameBuffer(int width, int height);

  // From an 8-bit image with three channels, keeping its channel order (BGR for images read by
  // OpenCV). Each value is the pixel byte with `upperBytes & 0xFFFFFF00` above it.
  static HostFrameBuffer FromImage(const cv::Mat& image, std::uint32_t upperBytes = 0);

  int width() const { return width_; }
  int height() const { return height_; }
  const unsigned char* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }

  // Channel k of the pixel in column x and image row y (0 = top).
  std::uint32_t Value(int x, int y, int k) const;
  void SetValue(int x, int y, int k, std::uint32_t value);

 private:
  std::size_t Offset(int x, int y, int k) const;

  int width_;
  int height_;
  std::vector<unsigned char> bytes_;
};

}  // namespace pemko::host

#endif  // PEMKO_TOOLS_HOST_HOST_LAYOUT_H
