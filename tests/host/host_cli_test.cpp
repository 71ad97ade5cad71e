// pemko-host as a user runs it: the plug-in loaded with dlopen, frames in, records printed.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "render/render.h"
#include "support/scratch_folder.h"
#include "support/tool_process.h"

namespace pemko::test {
namespace {

// Inputs are written to `work`, while the path given to RunProcess lies in `logs`, so what a run
// leaves there cannot turn up among the inputs.
class HostCliTest : public testing::Test {
 public:
  ProcessResult Run(const std::vector<std::string>& args) const {
    return RunProcess(PEMKO_HOST_TOOL, args, logs.path());
  }

  // The picture is one flat colour, so there is no marker to find in it. cv::Size is width first:
  // {64, 48} is the frame the tool prints as 64x48. The full path is returned because the tool
  // repeats it in its output.
  std::string WriteImage(const std::string& name, cv::Size size = {64, 48}) const {
    const std::string file = work / name;
    cv::imwrite(file, cv::Mat(size, CV_8UC3, cv::Scalar(90, 120, 200)));
    return file;
  }

  ScratchFolder work;
  ScratchFolder logs;
};

// `goodInput` chooses between a readable image and a text file, `message` is a part of the
// expected error line, and `name` becomes the test's suffix, so it has to be unique and free of
// spaces and punctuation.
struct FailureCase {
  std::string name;
  std::string library;  // empty: the default library
  bool goodInput;
  std::string message;
};

// googletest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class HostFailureTest : public HostCliTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(HostFailureTest, OneLineAndExitOne) {
  const FailureCase& c = GetParam();
  std::vector<std::string> args{c.goodInput ? WriteImage("a.png")
                                            : work.WriteText("a.txt", "no image")};
  if (!c.library.empty()) args.insert(args.end(), {"--library", c.library});
  const ProcessResult result = Run(args);
  EXPECT_EQ(result.exitCode, 1);
  // ASSERT stops here with the whole of stderr when a second line appears, for instance a
  // follow-up error after the first.
  ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
  EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

// The second library is an executable, which dlopen refuses. The library with no entry points is
// reported for 'init', which shows that `init` is looked up before `process`; the one that has
// `init` gets as far as the second lookup.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostFailureTest,
    testing::ValuesIn(std::vector<FailureCase>{
        {"LibraryMissing", "/nonexistent/libpemko.so", true, "cannot load library"},
        {"LibraryNotALibrary", PEMKO_HOST_TOOL, true, "cannot load library"},
        {"NoEntryPoints", PEMKO_FAKE_PLUGIN_NONE, true, "has no symbol 'init'"},
        {"NoProcess", PEMKO_FAKE_PLUGIN_INIT_ONLY, true, "has no symbol 'process'"},
        {"InputNotAnImage", "", false, "not an image or video"},
    }),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Input and library are both bad here, so the message shows which is checked first. Were the order
// reversed, the error would name the library.
TEST_F(HostCliTest, MissingInputIsReportedBeforeTheLibraryIsLoaded) {
  const ProcessResult result = Run({work / "missing.png", "--library", "/nonexistent/lib.so"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("missing.png': No such file or directory"), std::string::npos)
      << result.err;
}

// The size goes from 64x48 to 80x60 and back within one run, so the plug-in has to be set up anew
// for a changed frame, and the output has to follow the order of the arguments.
TEST_F(HostCliTest, FramesWithoutMarkersPrintNoRecords) {
  const ProcessResult result =
      Run({WriteImage("a.png"), WriteImage("b.png", {80, 60}), WriteImage("c.png")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, work / "a.png" + " (64x48): 0 markers\n" + work / "b.png" +
                            " (80x60): 0 markers\n" + work / "c.png" + " (64x48): 0 markers\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(HostCliTest, RenderedMarkerIsPrintedWithItsId) {
  const render::Camera camera{640, 480, 0.86};
  render::Scene scene;
  scene.markers.push_back(
      {5, render::MakePose(camera, render::PoseLayout{{300, 200}, 150, 25}), {}});
  const std::string image = work / "marker.png";
  cv::imwrite(image,
              render::RenderFrame(camera, render::MakeBackground(camera.Size(), {}), scene).image);
  const ProcessResult result = Run({image});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // rfind with position 0 matches at the very start or not at all, so this is a prefix test.
  // Whatever is printed after the id line is left open.
  EXPECT_EQ(result.out.rfind(image + " (640x480): 1 marker\n  record 0: id 5\n", 0), 0u)
      << result.out;
}

// Nothing that failed is reported as success: output that cannot be written and a run without
// a single frame exit with 1, as pemko-detect's do.
TEST_F(HostCliTest, StdoutThatCannotBeWrittenFailsTheRun) {
  // Opening /dev/full works, but each write to it fails with ENOSPC. It is not present on every
  // system, hence the skip.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // After `-c` and the script, the next argument becomes $0 and the rest $@, so the tool's path
  // and the image reach the script without being quoted into it. `exec` replaces the shell, which
  // makes the exit code the tool's own.
  const ProcessResult result = RunProcess(
      "/bin/sh", {"-c", "exec \"$0\" \"$@\" >/dev/full", PEMKO_HOST_TOOL, WriteImage("a.png")},
      logs.path());
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
  EXPECT_NE(result.err.find("cannot write stdout: No space left on device"), std::string::npos)
      << result.err;
}

TEST_F(HostCliTest, FolderWithoutImagesFailsTheRun) {
  std::filesystem::create_directory(work / "texts");
  work.WriteText("texts/a.txt", "no image");
  const ProcessResult result = Run({work / "texts"});
  EXPECT_EQ(result.exitCode, 1);
  const auto lines = result.ErrLines();
  // Inside a folder a file that is no image is passed over with a note, whereas the same file
  // named directly is an error with one line. The second line comes from the run ending without a
  // frame.
  ASSERT_EQ(lines.size(), 2u) << result.err;
  EXPECT_NE(lines[0].find("skipped"), std::string::npos) << result.err;
  EXPECT_EQ(lines[1], "pemko-host: no frame processed");
  EXPECT_EQ(result.out, "");
}

TEST_F(HostCliTest, TruncatedJpegIsProcessedWithAWarning) {
  std::vector<uchar> jpeg;
  cv::imencode(".jpg", cv::Mat(240, 320, CV_8UC3, cv::Scalar(40, 90, 200)), jpeg);
  // Multiplying before dividing matters in integer arithmetic: 1000 bytes leave 600, while 6 / 10
  // first would leave none. The kept front part holds the JPEG header, so the size is still known.
  const std::string file =
      work.WriteText("cut.jpg", std::string(jpeg.begin(), jpeg.begin() + jpeg.size() * 6 / 10));
  const ProcessResult result = Run({file});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err,
            "pemko-host: warning: '" + file + "': truncated JPEG, its missing part is grey\n");
  // The cv::Mat above takes rows before columns, so 240, 320 is printed as 320x240.
  EXPECT_EQ(result.out, file + " (320x240): 0 markers\n");
}

}  // namespace
}  // namespace pemko::test
