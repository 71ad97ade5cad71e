// Ctrl-C, kill and a closed terminal in the middle of a run: pemko-detect ends early and writes
// what it has, pemko-render leaves nothing, and a wait for a FIFO's reader ends too. No hidden
// half-written file is ever left behind.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "tools/tool_runner.h"

namespace pemko::test {
namespace {

namespace fs = std::filesystem;

// Whether `folder` holds a hidden staging entry with at least one file in it.
bool StagingHasAFile(const fs::path& folder) {
  for (const std::string& path : ListTree(folder)) {
    if (path[0] == '.' && path.find('/') != std::string::npos) return true;
  }
  return false;
}

bool StagingExists(const fs::path& folder) {
  for (const std::string& path : ListTree(folder)) {
    if (path[0] == '.') return true;
  }
  return false;
}

struct StopCase {
  std::string name;
  std::string executable;
  std::function<std::vector<std::string>(const ScratchFolder&)> prepare;
  std::function<bool(const fs::path&)> ready;  // when to send the signal
  std::function<void(const ScratchFolder&, const ProcessResult&)> check;
};

// 40 names for one large noisy frame: detection and the overlay's PNG take a while for each.
std::vector<std::string> SlowFrames(const ScratchFolder& w) {
  fs::create_directory(w / "in");
  cv::Mat image(1080, 1920, CV_8UC3);
  cv::randu(image, 0, 256);
  cv::imwrite(w / "in/00.png", image);
  for (int i = 1; i < 40; ++i) {
    fs::create_hard_link(w / "in/00.png", w / ("in/" + std::to_string(10 + i) + ".png"));
  }
  return {w / "in", "-q", "-o", w / "out.jsonl", "--overlay", w / "overlay"};
}

class StopSignalTest
    : public testing::TestWithParam<std::tuple<StopCase, std::pair<const char*, int>>> {};

TEST_P(StopSignalTest, RunEndsCleanly) {
  const auto& [c, signal] = GetParam();
  const ScratchFolder work;
  const ScratchFolder logs;
  const std::vector<std::string> args = c.prepare(work);
  const StartedProcess started = StartProcess(c.executable, args, logs.path());
  ASSERT_GT(started.pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!c.ready(work.path()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(started.pid, signal.second);
  const ProcessResult result = WaitProcess(started, c.executable);
  c.check(work, result);
  for (const std::string& path : ListTree(work.path())) {
    const std::string name = fs::path(path).filename().string();
    EXPECT_FALSE(name[0] == '.' && name != ".pemko-output") << "left behind: " << path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopSignalTest,
    testing::Combine(
        testing::Values(
            StopCase{"DetectWritesTheFramesDoneSoFar", PEMKO_DETECT_EXE, SlowFrames,
                     [](const fs::path& w) { return StagingHasAFile(w); },
                     [](const ScratchFolder& w, const ProcessResult& result) {
                       ASSERT_EQ(result.exitCode, 0) << result.err;
                       const auto overlays = ListTree(w / "overlay");
                       const std::size_t frames = overlays.size() - 1;  // the stamp aside
                       EXPECT_GE(frames, 1u);
                       EXPECT_LT(frames, 40u);
                       EXPECT_EQ(LineCount(ReadWholeFile(w / "out.jsonl")),
                                 static_cast<int>(frames) + 1);
                     }},
            StopCase{"DetectWaitingForAFifosReader", PEMKO_DETECT_EXE,
                     [](const ScratchFolder& w) {
                       cv::imwrite(w / "a.png", cv::Mat(48, 64, CV_8UC3, cv::Scalar(90)));
                       ::mkfifo((w / "fifo").c_str(), 0600);
                       return std::vector<std::string>{
                           w / "a.png",       "-o",       w / "fifo", "--overlay", w / "overlay",
                           "--overlay-video", w / "v.avi"};
                     },
                     [](const fs::path& w) { return StagingExists(w); },
                     [](const ScratchFolder& w, const ProcessResult& result) {
                       EXPECT_EQ(result.exitCode, 1);
                       EXPECT_NE(result.err.find("stopped while waiting for a reader"),
                                 std::string::npos)
                           << result.err;
                       EXPECT_EQ(ListTree(w.path()), (std::vector<std::string>{"a.png", "fifo"}));
                     }},
            StopCase{"RenderLeavesNothing", PEMKO_RENDER_EXE,
                     [](const ScratchFolder& w) {
                       return std::vector<std::string>{"--out",    w / "out", "--frames",
                                                       "100000",   "--width", "1280",
                                                       "--height", "720",     "--clutter"};
                     },
                     [](const fs::path& w) { return StagingHasAFile(w); },
                     [](const ScratchFolder& w, const ProcessResult& result) {
                       EXPECT_EQ(result.exitCode, 1);
                       EXPECT_EQ(LineCount(result.err), 1) << result.err;
                       EXPECT_NE(result.err.find("stopped by a signal"), std::string::npos)
                           << result.err;
                       EXPECT_EQ(ListTree(w.path()), std::vector<std::string>{});
                     }}),
        testing::Values(std::pair{"Hangup", SIGHUP}, std::pair{"Terminate", SIGTERM},
                        std::pair{"Interrupt", SIGINT})),
    [](const testing::TestParamInfo<std::tuple<StopCase, std::pair<const char*, int>>>& info) {
      return std::get<0>(info.param).name + "On" + std::get<1>(info.param).first;
    });

}  // namespace
}  // namespace pemko::test
