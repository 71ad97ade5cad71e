// Ctrl-C, kill and a closed terminal in the middle of a run: pemko-detect ends early and writes
// what it has, pemko-render leaves nothing, and a wait for a FIFO's reader ends too. No hidden
// half-written file is ever left behind. And a folder made at the overlay folder's place in the
// middle of a run: the run fails, and of its outputs none is left, earlier files come back.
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

// Someone makes a folder where the overlay folder is to go while the run is under way: the
// folder is not the tool's to replace, so the run fails at its end, after the video and the
// JSON Lines were put in place. Both are taken back: the earlier JSON file is there as it was,
// and no video, as before the run.
struct TakenFolderCase {
  std::string name;
  std::vector<std::string> usersFiles;  // what the folder holds
  std::string message;
};

void PrintTo(const TakenFolderCase& c, std::ostream* os) { *os << c.name; }

class TakenFolderTest : public testing::TestWithParam<TakenFolderCase> {};

TEST_P(TakenFolderTest, RunLeavesNoneOfItsOutputs) {
  const ScratchFolder work;
  const ScratchFolder logs;
  std::vector<std::string> args = SlowFrames(work);
  args.insert(args.end(), {"--overlay-video", work / "v.avi"});
  work.WriteText("out.jsonl", "earlier\n");
  const StartedProcess started = StartProcess(PEMKO_DETECT_EXE, args, logs.path());
  ASSERT_GT(started.pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!StagingHasAFile(work.path()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  fs::create_directory(work / "overlay");
  for (const std::string& file : GetParam().usersFiles) work.WriteText("overlay/" + file, "mine\n");
  const ProcessResult result = WaitProcess(started, PEMKO_DETECT_EXE);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(LineCount(result.err), 1) << result.err;
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
  EXPECT_EQ(ReadWholeFile(work / "out.jsonl"), "earlier\n");
  EXPECT_FALSE(fs::exists(work / "v.avi"));
  EXPECT_EQ(ListTree(work / "overlay"), GetParam().usersFiles);
  for (const std::string& path : ListTree(work.path())) {
    EXPECT_NE(fs::path(path).filename().string()[0], '.') << "left behind: " << path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, TakenFolderTest,
    testing::Values(TakenFolderCase{"WithAFile", {"thesis.txt"}, "did not write"},
                    TakenFolderCase{"Empty", {}, "was made by someone else during the run"}),
    [](const testing::TestParamInfo<TakenFolderCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pemko::test
