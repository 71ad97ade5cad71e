// The built plug-in, loaded the way a host loads it, in the state it has right after loading.
// The loader hands back an already loaded library when the same file is opened again, and
// dlclose need not unload it, so every FreshPlugin loads a private copy of the file.
#ifndef PEMKO_TESTS_HOST_FRESH_PLUGIN_H
#define PEMKO_TESTS_HOST_FRESH_PLUGIN_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "host/host_layout.h"
#include "host/host_records.h"
#include "host/plugin_library.h"

namespace pemko::test {

class FreshPlugin {
 public:
  FreshPlugin() = default;
  FreshPlugin(const FreshPlugin&) = delete;
  FreshPlugin& operator=(const FreshPlugin&) = delete;
  ~FreshPlugin() {
    library_.reset();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  testing::AssertionResult Load() {
    std::string pattern = testing::TempDir() + "pemko-plugin-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return testing::AssertionFailure() << "no temp folder";
    folder_ = pattern;
    const std::filesystem::path copy = folder_ / "libpemko-under-test.so";
    std::error_code error;
    std::filesystem::copy_file(PEMKO_LIBRARY_PATH, copy, error);
    if (error) return testing::AssertionFailure() << "copying the library: " << error.message();
    library_ = std::make_unique<host::PluginLibrary>();
    std::string message;
    if (!library_->Load(copy.string(), message)) return testing::AssertionFailure() << message;
    return testing::AssertionSuccess();
  }

  void Init(int width, int height) const { library_->Init(width, height); }

  // The output of one process call; the buffer starts out filled with a pattern, so bytes that
  // process leaves alone do not pass for zeros.
  host::OutputBuffer Process(const void* pixels) const {
    host::OutputBuffer out;
    std::fill(out.begin(), out.end(), 0xAB);
    library_->Process(pixels, out.data());
    return out;
  }
  host::OutputBuffer Process(const host::HostFrameBuffer& frame) const {
    return Process(frame.data());
  }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<host::PluginLibrary> library_;
};

}  // namespace pemko::test

#endif  // PEMKO_TESTS_HOST_FRESH_PLUGIN_H
