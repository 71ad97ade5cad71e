// Frames larger than the tools' pixel limit: a JPEG of 660 bytes whose header claims 30769 x
// 26980 pixels (OpenCV would allocate 2.5 GB for it) is refused in one line that names the file
// and the limit, before anything is decoded or written; a video whose frames exceed a limit the
// user set is refused the same way.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

#include "tools/tool_runner.h"

namespace pemko::test {
namespace {

const std::string kHugeJpeg = PEMKO_TOOLS_TEST_DATA "/header-claims-830-megapixels.jpg";
const char kDefaultLimit[] =
    "larger than the limit of 134217728 pixels (OPENCV_IO_MAX_IMAGE_PIXELS)";

struct LimitCase {
  std::string name;
  std::string executable;
  std::vector<std::string> args;  // OUT stands for an output folder
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

ProcessResult RunWith(const std::string& executable, std::vector<std::string> args,
                      const ScratchFolder& work, const std::vector<std::string>& environment) {
  for (std::string& arg : args) {
    if (arg == "OUT") arg = work / "out";
  }
  const ScratchFolder logs;
  return RunProcess(executable, args, logs.path(), environment);
}

class PixelLimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(PixelLimitTest, HugeImageIsRefusedInOneLine) {
  const ScratchFolder work;
  // The tools' own limit, whatever the environment of the test run holds.
  const ProcessResult run =
      RunWith(GetParam().executable, GetParam().args, work, {"OPENCV_IO_MAX_IMAGE_PIXELS"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(LineCount(run.err), 1) << run.err;
  EXPECT_NE(run.err.find(kHugeJpeg), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(kDefaultLimit), std::string::npos) << run.err;
  EXPECT_EQ(ListTree(work.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Tools, PixelLimitTest,
    testing::Values(LimitCase{"Detect", PEMKO_DETECT_EXE, {kHugeJpeg, "-q"}},
                    LimitCase{"Host", PEMKO_HOST_EXE, {kHugeJpeg}},
                    LimitCase{"RenderBackground",
                              PEMKO_RENDER_EXE,
                              {"--out", "OUT", "--frames", "1", "--background", kHugeJpeg}}),
    [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

TEST(PixelLimitFolderTest, HugeImageIsSkippedWithTheLimit) {
  const ScratchFolder work;
  std::filesystem::create_directory(work / "in");
  std::filesystem::copy_file(kHugeJpeg, work / "in/a.jpg");
  ASSERT_TRUE(cv::imwrite(work / "in/b.png", cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(90))));
  const ProcessResult run = RunWith(PEMKO_DETECT_EXE, {work / "in", "-q", "-o", work / "out.jsonl"},
                                    work, {"OPENCV_IO_MAX_IMAGE_PIXELS"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "pemko-detect: skipped '" + work / "in/a.jpg" +
                         "': cannot decode image: " + kDefaultLimit + "\n");
  EXPECT_EQ(LineCount(ReadWholeFile(work / "out.jsonl")), 2);  // the header and frame b
}

TEST(PixelLimitVideoTest, FramesBeyondTheUsersLimitAreRefused) {
  const ScratchFolder work;
  const std::string video = work / "v.avi";
  {
    cv::VideoWriter writer(video, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10,
                           cv::Size(64, 48));
    ASSERT_TRUE(writer.isOpened());
    for (int i = 0; i < 3; ++i) writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(90)));
  }
  for (const char* executable : {PEMKO_DETECT_EXE, PEMKO_HOST_EXE}) {
    const ProcessResult run =
        RunWith(executable, {video}, work, {"OPENCV_IO_MAX_IMAGE_PIXELS=3000"});
    EXPECT_EQ(run.exitCode, 1) << executable;
    EXPECT_EQ(run.err.substr(run.err.find(": ") + 2),
              "'" + video + "': frames of 64 x 48, larger than the limit of 3000 pixels " +
                  "(OPENCV_IO_MAX_IMAGE_PIXELS)\n")
        << executable;
  }
}

}  // namespace
}  // namespace pemko::test
