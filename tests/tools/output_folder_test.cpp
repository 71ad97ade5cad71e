// The folder outputs of pemko-render, pemko-markers and pemko-detect --overlay: each appears
// whole with nothing of an earlier run in it, replaces only what the same tool wrote, follows a
// link to a folder, and leaves nothing after a failure. A folder the tool did not make stays
// itself, and the current folder and the ones above it are refused.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "support/tiny_disk.h"
#include "tools/tool_runner.h"

namespace pemko::test {
namespace {

namespace fs = std::filesystem;

// One tool's folder output: OUT stands for the folder, IN for a folder of three images.
struct FolderTool {
  std::string name;
  std::string executable;
  std::vector<std::string> larger;   // a run that writes more files
  std::vector<std::string> smaller;  // then one that writes fewer
  std::vector<std::string> smallerFiles;
};

void PrintTo(const FolderTool& c, std::ostream* os) { *os << c.name; }

class OutputFolderTest : public testing::TestWithParam<FolderTool> {
 protected:
  void SetUp() override {
    fs::create_directory(scratch / "in");
    cv::Mat image(48, 64, CV_8UC3);
    for (int i = 0; i < 3; ++i) {
      cv::randu(image, 0, 256);
      cv::imwrite(scratch / ("in/" + std::to_string(i) + ".png"), image);
    }
  }

  ToolRun Run(std::vector<std::string> args, const std::string& out) const {
    for (std::string& arg : args) {
      if (arg == "OUT") arg = out;
      if (arg == "IN") arg = scratch / "in";
    }
    return RunTool(GetParam().executable, args);
  }

  // What a folder holds besides the stamp.
  static std::vector<std::string> Files(const std::string& folder) {
    std::vector<std::string> files = ListTree(folder);
    files.erase(std::remove(files.begin(), files.end(), ".pemko-output"), files.end());
    return files;
  }

  ScratchFolder scratch;
};

TEST_P(OutputFolderTest, RerunLeavesNothingOfTheEarlierRun) {
  const std::string out = scratch / "out";
  ASSERT_EQ(Run(GetParam().larger, out).exitCode, 0);
  const ToolRun second = Run(GetParam().smaller, out);
  ASSERT_EQ(second.exitCode, 0) << second.errors;
  EXPECT_EQ(Files(out), GetParam().smallerFiles);
  EXPECT_EQ(ListTree(scratch.path()).size(),
            4 + 1 + ListTree(out).size());  // in/, out/: nothing else
}

TEST_P(OutputFolderTest, FolderWithAUsersFileIsRefused) {
  const std::string out = scratch / "out";
  fs::create_directory(out);
  scratch.WriteText("out/thesis.txt", "mine\n");
  const ToolRun run = Run(GetParam().smaller, out);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(LineCount(run.errors), 1) << run.errors;
  EXPECT_NE(run.errors.find("did not write"), std::string::npos) << run.errors;
  EXPECT_EQ(ListTree(out), std::vector<std::string>{"thesis.txt"});
  EXPECT_EQ(ListTree(scratch.path()).size(), 4u + 2u);
}

TEST_P(OutputFolderTest, EarlierOutputWithAFileAddedIsRefused) {
  const std::string out = scratch / "out";
  ASSERT_EQ(Run(GetParam().larger, out).exitCode, 0);
  scratch.WriteText("out/notes.txt", "mine\n");
  const std::vector<std::string> before = ListTree(out);
  const ToolRun run = Run(GetParam().smaller, out);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("did not write"), std::string::npos) << run.errors;
  EXPECT_EQ(ListTree(out), before);
}

TEST_P(OutputFolderTest, LinkToAFolderIsFollowedAndStays) {
  fs::create_directory(scratch / "real");
  fs::create_directory_symlink("real", scratch / "link");
  const ToolRun run = Run(GetParam().smaller, scratch / "link");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_TRUE(fs::is_symlink(scratch / "link"));
  EXPECT_EQ(Files(scratch / "real"), GetParam().smallerFiles);
}

TEST_P(OutputFolderTest, FullDiskLeavesNothing) {
  const TinyDisk disk("4k");
  if (!disk.mounted()) GTEST_SKIP() << "no small tmpfs to fill (needs root and mount)";
  const ToolRun run = Run(GetParam().larger, disk / "out");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(LineCount(run.errors), 1) << run.errors;
  EXPECT_NE(run.errors.find("No space left on device"), std::string::npos) << run.errors;
  EXPECT_EQ(ListTree(disk.path()), std::vector<std::string>{});
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info;
}

// A folder that the user made keeps its inode and mode through a first run and a rerun with
// fewer files: the tool moves its files in and out, never the folder itself.
TEST_P(OutputFolderTest, EmptyFolderOfTheUsersStaysItself) {
  const std::string out = scratch / "out";
  fs::create_directory(out);
  ::chmod(out.c_str(), 0750);
  const struct stat before = StatOf(out);
  const ToolRun first = Run(GetParam().larger, out);
  ASSERT_EQ(first.exitCode, 0) << first.errors;
  const ToolRun second = Run(GetParam().smaller, out);
  ASSERT_EQ(second.exitCode, 0) << second.errors;
  EXPECT_EQ(Files(out), GetParam().smallerFiles);
  const struct stat after = StatOf(out);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(ListTree(scratch.path()).size(), 4 + 1 + ListTree(out).size());
}

const std::vector<FolderTool> kTools = {
    FolderTool{"Render",
               PEMKO_RENDER_EXE,
               {"--out", "OUT", "--frames", "5", "--width", "160", "--height",
                "120", "--side-min", "20", "--side-max", "30", "--clutter"},
               {"--out", "OUT", "--frames", "2", "--width", "160", "--height",
                "120", "--side-min", "20", "--side-max", "30"},
               {"frame-0000.png", "frame-0001.png", "truth.json"}},
    FolderTool{"Markers",
               PEMKO_MARKERS_EXE,
               {"--out", "OUT", "--mm", "80"},
               {"--out", "OUT", "--mm", "50", "--ids", "2", "--no-png"},
               {"sheet-1.svg"}},
    FolderTool{"DetectOverlay",
               PEMKO_DETECT_EXE,
               {"IN", "-q", "--overlay", "OUT"},
               {"IN", "-q", "--overlay", "OUT", "-n", "1"},
               {"000000_0.png"}}};

std::string ToolName(const testing::TestParamInfo<FolderTool>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Tools, OutputFolderTest, testing::ValuesIn(kTools), ToolName);

// The current folder named in any way, and the folder above it: moving either away would leave
// the user's shell in a deleted folder. HERE stands for the current folder's absolute path.
struct CurrentFolderCase {
  std::string name;
  std::string out;
};

void PrintTo(const CurrentFolderCase& c, std::ostream* os) { *os << c.name; }

class CurrentFolderTest
    : public testing::TestWithParam<std::tuple<FolderTool, CurrentFolderCase>> {
 protected:
  void SetUp() override {
    fs::create_directory(scratch / "in");
    cv::imwrite(scratch / "in/0.png", cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(90)));
    fs::create_directory(here);
    fs::create_directory_symlink(".", here + "/me");
    previous = fs::current_path();
    fs::current_path(here);
  }
  void TearDown() override { fs::current_path(previous); }

  ScratchFolder scratch;
  const std::string here = scratch / "here";
  fs::path previous;
};

TEST_P(CurrentFolderTest, IsRefusedAndStays) {
  const auto& [tool, c] = GetParam();
  std::vector<std::string> args = tool.smaller;
  for (std::string& arg : args) {
    if (arg == "OUT") arg = c.out == "HERE" ? here : c.out;
    if (arg == "IN") arg = scratch / "in";
  }
  const std::vector<std::string> before = ListTree(scratch.path());
  const ino_t inode = StatOf(here).st_ino;
  const ToolRun run = RunTool(tool.executable, args);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(LineCount(run.errors), 1) << run.errors;
  EXPECT_NE(run.errors.find("is the current folder or holds it"), std::string::npos) << run.errors;
  EXPECT_EQ(ListTree(scratch.path()), before);
  EXPECT_EQ(StatOf(here).st_ino, inode);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CurrentFolderTest,
    testing::Combine(testing::ValuesIn(kTools),
                     testing::Values(CurrentFolderCase{"Dot", "."},
                                     CurrentFolderCase{"DotSlash", "./"},
                                     CurrentFolderCase{"Absolute", "HERE"},
                                     CurrentFolderCase{"ThroughItsParent", "../here"},
                                     CurrentFolderCase{"LinkToIt", "me"},
                                     CurrentFolderCase{"Parent", ".."})),
    [](const auto& info) {
      return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace pemko::test
