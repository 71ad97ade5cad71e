/*
 * Settles how many pixels a decoded frame may have, with one environment variable as the shared
 * state between this code and OpenCV. LimitImagePixels fills the variable when it is unset and
 * restarts the program; MaxImagePixels and PixelLimitText read it back later.
 */
#include "inputs/pixel_limit.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace pemko::tools {
namespace {

const char kVariable[] = "OPENCV_IO_MAX_IMAGE_PIXELS";

// OpenCV's reading of the variable: a whole number, optionally followed by KB or MB.
bool ParseLimit(const char* text, std::uint64_t& limit) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  const std::string suffix = end;
  std::uint64_t scale = 1;
  // No digits were read. For "64MB" the suffix is "MB" and the limit becomes 64 x 1048576 =
  // 67108864.
  if (end == text) return false;
  if (suffix.size() == 2 && std::toupper(static_cast<unsigned char>(suffix[1])) == 'B') {
    const char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(suffix[0])));
    if (unit != 'K' && unit != 'M') return false;
    scale = unit == 'K' ? 1 << 10 : 1 << 20;
  } else if (!suffix.empty()) {
    return false;
  }
  limit = value * scale;
  return true;
}

}  // namespace

void LimitImagePixels(char** argv) {
  // This also ends the restart: the new process inherits the variable and returns here.
  if (std::getenv(kVariable) != nullptr) return;
  setenv(kVariable, std::to_string(kDefaultMaxImagePixels).c_str(), 1);
  ::execv("/proc/self/exe", argv);
}

std::uint64_t MaxImagePixels() {
  const char* text = std::getenv(kVariable);
  std::uint64_t limit = kDefaultMaxImagePixels;
  // A text that does not parse leaves `limit` at the default.
  if (text != nullptr) ParseLimit(text, limit);
  return limit;
}

std::string PixelLimitText() {
  return "larger than the limit of " + std::to_string(MaxImagePixels()) + " pixels (" + kVariable +
         ")";
}

bool IsSizeLimitError(const cv::Exception& e) { return e.func == "validateInputImageSize"; }

}  // namespace pemko::tools
