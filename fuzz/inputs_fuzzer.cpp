// The tools' readers on fuzzed files: the input is written to a file whose name ends in the
// extension its last byte picks, then checked and read as pemko-detect and pemko-host read
// their inputs. Every frame handed on must be an 8-bit BGR image.
#include <fuzzer/FuzzedDataProvider.h>
#include <opencv2/core/utility.hpp>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "inputs/frame_reader.h"
#include "inputs/inputs.h"

namespace {

// Made at the first input and removed when the run ends; each input's file goes once it is read.
const std::string& Folder() {
  static char pattern[] = "/tmp/pemko-inputs-fuzzer-XXXXXX";
  static const std::string folder = [] {
    if (mkdtemp(pattern) == nullptr) std::abort();
    std::atexit([] { rmdir(pattern); });
    return std::string(pattern);
  }();
  return folder;
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
    std::abort();
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pemko::tools::SilenceOpenCvLog();
  // OpenCV's loops (colour conversion while decoding) stay on this thread. On its thread pool
  // the blocks TBB gives each worker that joins count as leaks of the input running then, and a
  // finding would not replay the same way.
  cv::setNumThreads(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const char* extensions[] = {".png", ".jpg", ".bmp", ".pgm", ".tif", ".webp",
                              ".avi", ".mkv", ".mp4", ".gif", ""};
  const std::string path =
      Folder() + "/input" +
      extensions[data.ConsumeIntegralInRange<std::size_t>(0, std::size(extensions) - 1)];
  WriteFile(path, data.ConsumeRemainingBytes<unsigned char>());

  const pemko::tools::InputCheck check = pemko::tools::CheckPath(path);
  if (check.ok) {
    std::string error;
    int frames = 0;
    pemko::tools::ReadFrames(
        check.input,
        [&frames](const pemko::tools::Frame& frame) {
          if (frame.image.empty() || frame.image.type() != CV_8UC3) std::abort();
          return ++frames < 50;
        },
        [](const std::string&, const std::string&) {}, error);
  }
  unlink(path.c_str());
  return 0;
}
