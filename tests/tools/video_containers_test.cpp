// Which files the tools' readers hand to FFmpeg as videos: video containers, never a still image
// or a text. FFmpeg's own WebP decoder aborts the process on the malformed image here, which
// OpenCV's image reader refuses.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "inputs/inputs.h"
#include "support/scratch_folder.h"

namespace pemko::test {
namespace {

const std::string kAbortingWebp = PEMKO_TOOLS_TEST_DATA "/webp-ffmpeg-aborts-on.webp";

// The name becomes the test's suffix, so it must be unique in the list and made of letters, digits
// or underscores.
struct RefusedCase {
  std::string name;
  std::string file;  // written from the WebP image, or from the text when this is empty
  std::string text;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedFileTest : public testing::TestWithParam<RefusedCase> {};

// If the malformed image ever reached FFmpeg's decoder, the whole test program would abort here
// instead of reporting a failed expectation.
TEST_P(RefusedFileTest, IsNotAnImageOrVideo) {
  ScratchFolder folder;
  const std::string path = folder / GetParam().file;
  if (GetParam().text.empty()) {
    std::filesystem::copy_file(kAbortingWebp, path);
  } else {
    folder.WriteText(GetParam().file, GetParam().text);
  }
  const tools::InputCheck check = tools::CheckPath(path);
  EXPECT_FALSE(check.ok);
  EXPECT_NE(check.error.find("not an image or video"), std::string::npos) << check.error;
}

// The same WebP bytes go under an image name, a wrong image name, a video name and no extension,
// so the refusal cannot depend on the name.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFileTest,
    testing::Values(RefusedCase{"WebpNamedAsWebp", "bad.webp", ""},
                    RefusedCase{"WebpNamedAsJpeg", "bad.jpg", ""},
                    RefusedCase{"WebpNamedAsVideo", "bad.avi", ""},
                    RefusedCase{"WebpWithoutExtension", "bad", ""},
                    RefusedCase{"TextNamedAsVideo", "clip.mp4", "not a video\n"},
                    RefusedCase{"TextNamedAsText", "notes.txt", "plain words\n"}),
    [](const auto& info) { return info.param.name; });

struct VideoCase {
  std::string name;
  std::string file;
  // Four characters with no terminating zero: read them by index, not as a C string.
  char fourcc[4];
};

void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

class VideoFileTest : public testing::TestWithParam<VideoCase> {
 protected:
  // The writer is a local, so its destructor finishes the file before the caller gets to read it.
  // A failed open is reported with EXPECT because ASSERT returns without a value and cannot be
  // used in a function that returns a string.
  std::string WriteVideo() const {
    const std::string path = folder / GetParam().file;
    const char* code = GetParam().fourcc;
    cv::VideoWriter writer(path, cv::CAP_FFMPEG,
                           cv::VideoWriter::fourcc(code[0], code[1], code[2], code[3]), 10,
                           cv::Size(64, 48));
    EXPECT_TRUE(writer.isOpened()) << path;
    // Ten frames at 10 per second make one second of video, with grey levels 0, 20, ... 180, all
    // within 8 bits.
    for (int i = 0; i < 10; ++i) writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(20 * i)));
    return path;
  }

  // A member and not a local of WriteVideo, so that the folder outlives the call and the returned
  // path can still be read in the test body.
  ScratchFolder folder;
};

TEST_P(VideoFileTest, OpensAsAVideo) {
  const tools::InputCheck check = tools::CheckPath(WriteVideo());
  ASSERT_TRUE(check.ok) << check.error;
  EXPECT_EQ(check.input.kind, tools::InputKind::kVideo);
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoFileTest,
                         testing::Values(VideoCase{"Avi", "v.avi", {'M', 'J', 'P', 'G'}},
                                         VideoCase{"Mp4", "v.mp4", {'m', 'p', '4', 'v'}},
                                         VideoCase{"Mov", "v.mov", {'m', 'p', '4', 'v'}},
                                         VideoCase{"Mkv", "v.mkv", {'F', 'F', 'V', '1'}},
                                         VideoCase{"Webm", "v.webm", {'V', 'P', '8', '0'}},
                                         VideoCase{"Wmv", "v.wmv", {'W', 'M', 'V', '2'}},
                                         VideoCase{"MpegTs", "v.ts", {'m', 'p', '4', 'v'}},
                                         VideoCase{"Ogv", "v.ogv", {'t', 'h', 'e', 'o'}},
                                         VideoCase{"Flv", "v.flv", {'F', 'L', 'V', '1'}},
                                         VideoCase{"H264Stream", "v.h264", {'H', '2', '6', '4'}}),
                         [](const auto& info) { return info.param.name; });

// The whitelist is added only while a video opens: the user's own capture options are the same
// afterwards, and none are left behind where there were none.
class CaptureOptionsTest : public testing::TestWithParam<std::optional<std::string>> {};

// The result of CheckPath is ignored on purpose: only the state of the environment variable
// afterwards counts.
TEST_P(CaptureOptionsTest, AreAsTheUserLeftThem) {
  const char* key = "OPENCV_FFMPEG_CAPTURE_OPTIONS";
  const std::optional<std::string>& user = GetParam();
  if (user) {
    // The last argument makes setenv replace a value that is already there.
    setenv(key, user->c_str(), 1);
  } else {
    unsetenv(key);
  }
  ScratchFolder folder;
  tools::CheckPath(folder.WriteText("clip.avi", "not a video\n"));
  const char* after = std::getenv(key);
  if (user) {
    // This has to stop the test: comparing a null pointer with a std::string on the next line
    // would be undefined behaviour.
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after, *user);
  } else {
    EXPECT_EQ(after, nullptr);
  }
  // The environment belongs to the whole process, so a value left set would reach the tests that
  // run after this one.
  unsetenv(key);
}

INSTANTIATE_TEST_SUITE_P(Options, CaptureOptionsTest,
                         testing::Values(std::nullopt, std::optional<std::string>("probesize;32"),
                                         std::optional<std::string>("")));

}  // namespace
}  // namespace pemko::test
