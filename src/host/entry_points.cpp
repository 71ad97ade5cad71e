// The plug-in's two C entry points. A host written in another language cannot handle a C++
// exception, so nothing may cross them: a failed init leaves the detector unconfigured, a failed
// process leaves the output all zero.
#include <cstring>

#include "host/global_detector.h"
#include "host/host_output.h"
#include "pemko.h"

extern "C" {

PEMKO_API void init(int width, int height) {
  try {
    pemko::InitHost(width, height);
  } catch (...) {
  }
}

PEMKO_API void process(const void* pixels, void* out) {
  if (out == nullptr) return;
  try {
    pemko::ProcessHostFrame(pixels, out);
  } catch (...) {
    std::memset(out, 0, pemko::kHostOutputBytes);
  }
}

}  // extern "C"
