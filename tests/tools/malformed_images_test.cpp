// Image files whose headers claim sizes beyond what OpenCV reads: OpenCV throws instead of
// failing, and the tools' readers must take such a file for one that does not decode, skipping
// it in a folder, not end the run.
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "inputs/frame_reader.h"
#include "inputs/inputs.h"
#include "support/scratch_folder.h"

namespace pemko::test {
namespace {

struct MalformedCase {
  std::string name;
  std::uint32_t width;
  std::uint32_t height;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

// A 24-bit BMP header with the given size over a few bytes of pixels.
std::vector<unsigned char> BmpClaiming(std::uint32_t width, std::uint32_t height) {
  std::vector<unsigned char> bytes{'B', 'M'};
  const auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
  };
  put(0, 4), put(0, 4), put(54, 4);               // file size, reserved, pixel offset
  put(40, 4), put(width, 4), put(height, 4);      // info header
  put(1, 2), put(24, 2);                           // planes, bits per pixel
  for (int i = 0; i < 6; ++i) put(0, 4);           // compression .. important colours
  for (int i = 0; i < 64; ++i) bytes.push_back(static_cast<unsigned char>(i));
  return bytes;
}

void Write(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class MalformedImageTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedImageTest, IsAnImageThatDoesNotDecode) {
  ScratchFolder folder;
  const std::string bad = folder / "bad.bmp";
  Write(bad, BmpClaiming(GetParam().width, GetParam().height));
  const tools::InputCheck check = tools::CheckPath(bad);
  EXPECT_FALSE(check.ok);
  EXPECT_NE(check.error.find("cannot decode image"), std::string::npos) << check.error;
}

TEST_P(MalformedImageTest, IsSkippedInAFolder) {
  ScratchFolder folder;
  Write(folder / "a-bad.bmp", BmpClaiming(GetParam().width, GetParam().height));
  ASSERT_TRUE(cv::imwrite(folder / "b-good.png", cv::Mat(8, 8, CV_8UC3, cv::Scalar::all(90))));
  const tools::InputCheck check = tools::CheckPath(folder.path().string());
  ASSERT_TRUE(check.ok) << check.error;
  int frames = 0;
  std::vector<std::string> skipped;
  std::string error;
  const tools::ReadResult result = tools::ReadFrames(
      check.input, [&frames](const tools::Frame&) { return ++frames > 0; },
      [&skipped](const std::string& file, const std::string&) { skipped.push_back(file); },
      error);
  EXPECT_EQ(result, tools::ReadResult::kDone) << error;
  EXPECT_EQ(frames, 1);
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_NE(skipped[0].find("a-bad.bmp"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Headers, MalformedImageTest,
                         testing::Values(MalformedCase{"TallerThanOpenCvReads", 12, 0x50540008},
                                         MalformedCase{"WiderThanOpenCvReads", 2000000000, 8}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pemko::test
