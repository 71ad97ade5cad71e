// Where pemko-detect's output files go: devices, FIFOs and standard output are written to as
// they stand, symbolic links are followed, regular files are replaced whole.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <tuple>
#include <vector>

#include "detect/detect_cli_fixture.h"
#include "support/tiny_disk.h"

namespace pemko::test {
namespace {

namespace fs = std::filesystem;

// Runs the detection tool against output paths of several kinds and judges it by its exit code,
// its error text and what it leaves in the directory. The parameterized test prepares the path,
// starts a reader if the path is a FIFO, runs the tool, then reads the output back from wherever
// it should have landed. The later tests cover standard output, a device that fails, file modes, a
// pseudo-terminal and a small tmpfs. Directory listings are compared whole, so a file newly
// written to the work directory must also join the expected names.
enum class Target { kFifo, kSymlink, kDanglingSymlink, kCharDevice };
// kOutput sends the JSON Lines to the path under test; kOverlayVideo sends the AVI there and the
// JSON Lines to a file of their own.
enum class Option { kOutput, kOverlayVideo };

std::string TargetName(Target target) {
  switch (target) {
    case Target::kFifo:
      return "Fifo";
    case Target::kSymlink:
      return "Symlink";
    case Target::kDanglingSymlink:
      return "DanglingSymlink";
    case Target::kCharDevice:
      return "CharDevice";
  }
  // The switch has no default, so a compiler can warn about an enumerator without a case; this
  // line serves only values outside the enumeration.
  return "";
}

// Everything a FIFO's reader receives until the writer closes it.
std::string ReadFifo(const std::string& path) {
  // Opening a FIFO for reading blocks until a writer opens it, so this must run alongside the tool
  // and not before it.
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::string bytes;
  char buffer[65536];
  // read returns 0 once every writer has closed its end and a negative value on an error; both end
  // the loop.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  ::close(fd);
  return bytes;
}

bool IsKind(const std::string& path, mode_t kind) {
  struct stat info {};
  // lstat reports the link itself; stat would follow it and the symlink checks could not succeed.
  // A missing path gives false.
  return ::lstat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

class SpecialOutputTest : public DetectCliTest,
                          public testing::WithParamInterface<std::tuple<Option, Target>> {};

TEST_P(SpecialOutputTest, WrittenInPlaceOrThroughTheLink) {
  const auto [option, target] = GetParam();
  const bool video = option == Option::kOverlayVideo;
  const std::string image = WriteImage("a.png");
  const std::string name = work / (video ? "out.avi" : "out.jsonl");
  const std::string linked = work / (video ? "real.avi" : "real.jsonl");
  switch (target) {
    case Target::kFifo:
      ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
      break;
    case Target::kSymlink:
      // Old text that survived would show: the video, for one, would no longer begin with RIFF.
      work.WriteText(fs::path(linked).filename().string(), "old contents\n");
      // The link holds a bare file name, which resolves against the link's own directory; the
      // check after the run compares this same text.
      fs::create_symlink(fs::path(linked).filename(), name);
      break;
    case Target::kDanglingSymlink:
      fs::create_symlink(fs::path(linked).filename(), name);
      break;
    case Target::kCharDevice:
      // The null device under another name.
      if (::mknod(name.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "cannot make a device node here (not root?)";
      }
      break;
  }
  std::future<std::string> reader;
  // The reader must be running before the tool starts. With a deferred launch it would wait for
  // get(), which comes after Run, while the tool waited for a reader.
  if (target == Target::kFifo) reader = std::async(std::launch::async, ReadFifo, name);

  std::vector<std::string> args{image, "-q", video ? "--overlay-video" : "-o", name};
  // Without an -o of its own the tool would put the JSON Lines on standard output.
  if (video) args.insert(args.end(), {"-o", work / "frames.jsonl"});
  const ProcessResult result = Run(args);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");

  std::string written;
  switch (target) {
    case Target::kFifo:
      // A finished file renamed over the path would have turned the FIFO into a regular file.
      EXPECT_TRUE(IsKind(name, S_IFIFO));
      // The tool has exited by now, so its end of the FIFO is closed and the reader reaches the
      // end of its input.
      written = reader.get();
      break;
    case Target::kSymlink:
    case Target::kDanglingSymlink:
      EXPECT_TRUE(IsKind(name, S_IFLNK));
      EXPECT_EQ(fs::read_symlink(name), fs::path(linked).filename());
      written = ReadWholeFile(linked);
      break;
    case Target::kCharDevice:
      EXPECT_TRUE(IsKind(name, S_IFCHR));
      break;
  }
  // The null device keeps nothing, so only its kind can be checked.
  if (target != Target::kCharDevice) {
    if (video) {
      // rfind with position 0 tests the prefix alone and does not search the rest of the video.
      EXPECT_EQ(written.rfind("RIFF", 0), 0u) << written.substr(0, 16);
    } else {
      EXPECT_EQ(JsonLines(written).size(), 2u) << written;
    }
  }
  // Nothing beside the outputs: no temporary file.
  std::vector<std::string> expected{"a.png", fs::path(name).filename().string()};
  if (target == Target::kSymlink || target == Target::kDanglingSymlink) {
    expected.push_back(fs::path(linked).filename().string());
  }
  if (video) expected.push_back("frames.jsonl");
  // Sorted to match the listing: a video through a link gives a.png, frames.jsonl, out.avi,
  // real.avi.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListTree(work.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpecialOutputTest,
    testing::Combine(testing::Values(Option::kOutput, Option::kOverlayVideo),
                     testing::Values(Target::kFifo, Target::kSymlink, Target::kDanglingSymlink,
                                     Target::kCharDevice)),
    [](const testing::TestParamInfo<std::tuple<Option, Target>>& info) {
      // Gives names such as OutputToFifo; googletest wants them unique and free of spaces and
      // punctuation.
      return std::string(std::get<0>(info.param) == Option::kOutput ? "Output" : "OverlayVideo") +
             "To" + TargetName(std::get<1>(info.param));
    });

TEST_F(DetectCliTest, DashIsStandardOutput) {
  const ProcessResult result = Run({WriteImage("a.png"), "-q", "-o", "-"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(JsonLines(result.out).size(), 2u);
  EXPECT_EQ(ListTree(work.path()), std::vector<std::string>{"a.png"});
}

// The device takes no byte: the failure is the write's, reported as such.
TEST_F(DetectCliTest, DeviceThatRefusesWritesFailsTheRun) {
  // Every write to this Linux device fails with ENOSPC, whose message the last check looks for.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const ProcessResult result = Run({WriteImage("a.png"), "-q", "-o", "/dev/full"});
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
  EXPECT_NE(result.err.find("cannot write /dev/full: No space left on device"), std::string::npos)
      << result.err;
}

TEST_F(DetectCliTest, ReplacedFileKeepsItsMode) {
  const std::string output = work.WriteText("out.jsonl", "old\n");
  // Mode 0640 differs from the 0644 that a new file commonly gets and from the 0600 of a private
  // temporary file, so a mode that was not carried over shows.
  fs::permissions(output, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const ProcessResult result = Run({WriteImage("a.png"), "-q", "-o", output});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(JsonLines(ReadWholeFile(output)).size(), 2u);
  EXPECT_EQ(fs::status(output).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Runs the tool with stdout and stderr both on one pseudo-terminal, as in a shell, and returns
// what the terminal received.
std::string RunOnATerminal(const std::vector<std::string>& args, const fs::path& logs) {
  // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  // The other side can be opened only after grantpt and unlockpt. The text returned on failure
  // holds no JSON header, so the caller's checks fail on it.
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "no terminal";
  const std::string terminal = ::ptsname(master);
  const StartedProcess started = StartProcess(PEMKO_DETECT_TOOL, args, logs, {}, terminal);
  std::string received;
  char buffer[4096];
  // A pid of 0 or -1 would make waitpid wait for other children, so a failed start skips the loop.
  bool running = started.pid > 0;
  while (running) {
    // The terminal is drained while the tool runs, since a full buffer would block its writes and
    // it would never exit. The 20 ms limit lets the loop notice the exit of a silent tool.
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 20) > 0) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    // With WNOHANG, 0 means still running; the pid or -1 ends the loop.
    running = ::waitpid(started.pid, &status, WNOHANG) == 0;
  }
  // Output written between the last read and the exit is still buffered. Once the other side is
  // closed and emptied, read fails on Linux, which ends this loop.
  for (pollfd ready{master, POLLIN, 0}; ::poll(&ready, 1, 0) > 0;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  return received;
}

// The progress bar is redrawn in place with "\r" and an erase; on the terminal that shows the
// JSON Lines it would run into them, so it is drawn only when they go elsewhere.
TEST_F(DetectCliTest, ProgressBarKeepsOffTheJsonOnATerminal) {
  const std::string video = WriteVideo("v.avi", 3);
  const std::string onStdout = RunOnATerminal({video}, logs.path());
  EXPECT_EQ(onStdout.find("\033[K"), std::string::npos) << onStdout;
  EXPECT_NE(onStdout.find("{\"type\":\"header\""), std::string::npos) << onStdout;
  EXPECT_NE(onStdout.find("3 frames"), std::string::npos) << onStdout;
  // Here the bar must appear, which shows that its absence above was a choice and not a terminal
  // the tool failed to recognise.
  const std::string toFile = RunOnATerminal({video, "-o", work / "out.jsonl"}, logs.path());
  EXPECT_NE(toFile.find("\033[K"), std::string::npos) << toFile;
}

struct FullDiskCase {
  std::string name;
  std::string option;
  std::string output;  // on the full disk
  std::string diskSize;
  int frames;
  cv::Size size;
};

// googletest finds this by argument-dependent lookup and prints the name in place of the object's
// raw bytes.
void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDiskTest : public DetectCliTest, public testing::WithParamInterface<FullDiskCase> {};

// Whatever output runs out of space, the run fails with one line and leaves nothing on the disk:
// a video writer reports no error of its own, so its file is checked before it counts.
TEST_P(FullDiskTest, RunFailsAndLeavesNothing) {
  const FullDiskCase& c = GetParam();
  const TinyDisk disk(c.diskSize);
  if (!disk.mounted()) GTEST_SKIP() << "no small tmpfs to fill (needs root and mount)";
  fs::create_directory(work / "frames");
  for (int i = 0; i < c.frames; ++i) {
    // Numbering from 100 keeps three digits throughout, so the order by name is the order of i.
    // The images lie outside the small disk and take none of its space.
    WriteImage("frames/" + std::to_string(100 + i) + ".png", c.size, i);
  }
  const ProcessResult result = Run({work / "frames", "-q", c.option, disk / c.output});
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
  EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
  EXPECT_EQ(ListTree(disk.path()), std::vector<std::string>{});
}

// Each output has to outgrow its disk: 60 JSON lines pass 4k once they average over 68 bytes, and
// 12 pictures pass 200k at about 17 kB each.
INSTANTIATE_TEST_SUITE_P(Cases, FullDiskTest,
                         testing::ValuesIn(std::vector<FullDiskCase>{
                             {"JsonLines", "-o", "out.jsonl", "4k", 60, {32, 24}},
                             {"OverlayFolder", "--overlay", "overlay", "200k", 12, {320, 240}},
                             {"VideoAvi", "--overlay-video", "v.avi", "200k", 12, {320, 240}},
                             {"VideoMkv", "--overlay-video", "v.mkv", "200k", 12, {320, 240}},
                             {"VideoMp4", "--overlay-video", "v.mp4", "200k", 12, {320, 240}},
                         }),
                         [](const testing::TestParamInfo<FullDiskCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace pemko::test
