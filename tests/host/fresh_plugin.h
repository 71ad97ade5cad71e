// The built plug-in, loaded the way a host loads it, in the state it has right after loading.
// The library unloads on dlclose, so every load starts from a fresh global detector; one
// FreshPlugin holds the library at a time.
#ifndef PEMKO_TESTS_HOST_FRESH_PLUGIN_H
#define PEMKO_TESTS_HOST_FRESH_PLUGIN_H

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "host/host_layout.h"
#include "host/host_records.h"
#include "host/plugin_library.h"

namespace pemko::test {

// Whether the library is mapped in this process; asking does not load it.
inline bool IsPluginLoaded() {
  void* handle = dlopen(PEMKO_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

class FreshPlugin {
 public:
  FreshPlugin() = default;
  FreshPlugin(const FreshPlugin&) = delete;
  FreshPlugin& operator=(const FreshPlugin&) = delete;

  testing::AssertionResult Load() {
    if (IsPluginLoaded()) return testing::AssertionFailure() << "the library is loaded already";
    library_ = std::make_unique<host::PluginLibrary>();
    std::string message;
    if (!library_->Load(PEMKO_LIBRARY_PATH, message)) return testing::AssertionFailure() << message;
    return testing::AssertionSuccess();
  }

  // Unloads the library and loads it again.
  testing::AssertionResult Reload() {
    library_.reset();
    return Load();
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
  std::unique_ptr<host::PluginLibrary> library_;
};

}  // namespace pemko::test

#endif  // PEMKO_TESTS_HOST_FRESH_PLUGIN_H
