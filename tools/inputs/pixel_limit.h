// The largest frame the tools decode. OpenCV's image decoders allocate whatever a header claims,
// up to a gigapixel, so that a few hundred bytes of JPEG could cost 3 GB; the tools give them a
// lower limit and hold video frames to it too. A limit that the user sets in
// OPENCV_IO_MAX_IMAGE_PIXELS wins.
#ifndef PEMKO_TOOLS_INPUTS_PIXEL_LIMIT_H
#define PEMKO_TOOLS_INPUTS_PIXEL_LIMIT_H

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>

namespace pemko::tools {

// 134 megapixels: a 400 MB colour frame, beyond the largest camera sensors.
constexpr std::uint64_t kDefaultMaxImagePixels = std::uint64_t{1} << 27;

// Gives OpenCV the tools' limit unless the user has set one. OpenCV reads it only as its image
// library loads, before main, so the tool starts itself again with the limit set: this comes
// first in main, with main's `argv`. Should the new start fail, OpenCV's own limit stays.
void LimitImagePixels(char** argv);

// The limit in force.
std::uint64_t MaxImagePixels();

// "larger than the limit of N pixels (OPENCV_IO_MAX_IMAGE_PIXELS)", for messages.
std::string PixelLimitText();

// Whether OpenCV threw `e` because an image header claims more pixels, or a longer side, than
// its decoders take.
bool IsSizeLimitError(const cv::Exception& e);

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_INPUTS_PIXEL_LIMIT_H
