// The plug-in's lifecycle in a host that has nothing of OpenCV or pemko loaded before it: this
// executable links neither, so the library brings OpenCV in with it, as it does in a real host,
// and dlclose must take both the library and its global detector away.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kCell = 16;
constexpr int kRecordDoubles = 16;
constexpr int kRecords = 10;
constexpr int kId = 3;

using Codes = bool[8][5][5];
using InitFunction = void (*)(int, int);
using ProcessFunction = void (*)(const void*, void*);

bool IsLoaded() {
  void* handle = dlopen(PEMKO_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

// A host frame of a white page with one marker facing the camera, upright, drawn cell by cell
// from the library's own code table: 9 x 9 cells, the outer two-cell ring black.
std::vector<std::uint32_t> MarkerFrame(const Codes& codes) {
  std::vector<std::uint32_t> frame(3 * static_cast<std::size_t>(kWidth) * kHeight, 255);
  const int left = (kWidth - 9 * kCell) / 2;
  const int top = (kHeight - 9 * kCell) / 2;
  for (int y = 0; y < 9 * kCell; ++y) {
    for (int x = 0; x < 9 * kCell; ++x) {
      const int row = y / kCell;
      const int column = x / kCell;
      const bool inCode = row >= 2 && row < 7 && column >= 2 && column < 7;
      const bool dark = !inCode || codes[kId][row - 2][column - 2];
      // Rows are stored bottom-up, three channels a pixel.
      const std::size_t at =
          (static_cast<std::size_t>(kHeight - 1 - (top + y)) * kWidth + (left + x)) * 3;
      std::fill_n(frame.begin() + static_cast<std::ptrdiff_t>(at), 3, dark ? 0u : 255u);
    }
  }
  return frame;
}

struct Plugin {
  void* handle;
  InitFunction init;
  ProcessFunction process;
  const Codes* codes;
};

Plugin Open() {
  Plugin plugin{dlopen(PEMKO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL), nullptr, nullptr, nullptr};
  if (plugin.handle == nullptr) return plugin;
  plugin.init = reinterpret_cast<InitFunction>(dlsym(plugin.handle, "init"));
  plugin.process = reinterpret_cast<ProcessFunction>(dlsym(plugin.handle, "process"));
  // pemko::MarkerCodes
  plugin.codes = static_cast<const Codes*>(dlsym(plugin.handle, "_ZN5pemko11MarkerCodesE"));
  return plugin;
}

std::vector<double> Process(const Plugin& plugin, const std::vector<std::uint32_t>& frame) {
  std::vector<double> out(kRecords * kRecordDoubles, -1.0);
  plugin.process(frame.data(), out.data());
  return out;
}

bool AllZero(const std::vector<double>& out) {
  return std::all_of(out.begin(), out.end(), [](double v) { return v == 0.0; });
}

TEST(PluginUnloadTest, DlcloseUnloadsTheLibraryAndAReloadStartsFromAFreshDetector) {
  ASSERT_FALSE(IsLoaded());
  std::vector<std::uint32_t> frame;
  for (int load = 0; load < 3; ++load) {
    SCOPED_TRACE("load " + std::to_string(load));
    const Plugin plugin = Open();
    ASSERT_NE(plugin.handle, nullptr) << dlerror();
    ASSERT_NE(plugin.init, nullptr);
    ASSERT_NE(plugin.process, nullptr);
    ASSERT_NE(plugin.codes, nullptr);
    if (frame.empty()) frame = MarkerFrame(*plugin.codes);

    // Not configured: the detector of the last load, which had found the marker, is gone.
    EXPECT_TRUE(AllZero(Process(plugin, frame)));
    plugin.init(kWidth, kHeight);
    const std::vector<double> out = Process(plugin, frame);
    EXPECT_EQ(out[kRecordDoubles - 1], kId);
    EXPECT_TRUE(std::all_of(out.begin() + kRecordDoubles, out.end(),
                            [](double v) { return v == 0.0; }));

    EXPECT_EQ(dlclose(plugin.handle), 0);
    EXPECT_FALSE(IsLoaded());
  }
}

}  // namespace
