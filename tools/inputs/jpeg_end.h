// Whether a JPEG file is whole. A JPEG cut short still decodes (libjpeg fills the missing part
// with grey and only warns), so the tools look for its end themselves.
#ifndef PEMKO_TOOLS_INPUTS_JPEG_END_H
#define PEMKO_TOOLS_INPUTS_JPEG_END_H

#include <cstddef>

namespace pemko::tools {

bool IsJpeg(const unsigned char* bytes, std::size_t size);

// Whether the JPEG's segments lead to its end-of-image marker: segments with a length are
// stepped over (so that a thumbnail's own end marker inside APP1 does not count), and each
// scan's entropy-coded data is read up to the next marker. Bytes after the end marker are
// allowed, as some cameras append data there.
bool JpegHasItsEnd(const unsigned char* bytes, std::size_t size);

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_INPUTS_JPEG_END_H
