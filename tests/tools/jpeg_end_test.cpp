// Whether a JPEG reaches its end: whole files of every kind OpenCV writes pass, files cut
// anywhere do not, and neither a thumbnail's end marker nor bytes after the end mislead.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "inputs/jpeg_end.h"

namespace pemko::test {
namespace {

using Bytes = std::vector<unsigned char>;

// Fills the image with noise from a fixed seed, so each run encodes the same pixels. Noise
// compresses badly, so the scan takes up far more of the file than the headers, and the cuts at
// half the file or later land in image data.
Bytes Encode(std::vector<int> parameters, cv::Size size = {320, 240}) {
  cv::Mat image(size, CV_8UC3);
  cv::RNG rng(7);
  rng.fill(image, cv::RNG::UNIFORM, 0, 256);
  Bytes bytes;
  cv::imencode(".jpg", image, bytes, parameters);
  return bytes;
}

// Keeps the leading part, rounded down: 1001 bytes at 0.6 leave 600. The fraction must not exceed
// 1, or resize would append zero bytes instead of cutting.
Bytes Cut(Bytes bytes, double fraction) {
  bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * fraction));
  return bytes;
}

// The main picture with a whole JPEG thumbnail in an APP1 segment after its start marker.
Bytes WithThumbnail(const Bytes& main) {
  // The thumbnail is a complete JPEG with its own start and end markers, so a plain search for the
  // end marker would find this one first.
  const Bytes thumbnail = Encode({}, {32, 24});
  // A segment's length counts its own two bytes but not the marker, and is stored high byte first:
  // a thumbnail of 1500 bytes gives 1502, written as 05 DE. It must stay within 65535, which this
  // small picture does.
  const std::size_t length = thumbnail.size() + 2;
  Bytes bytes{main[0],
              main[1],
              0xFF,
              0xE1,
              static_cast<unsigned char>(length >> 8),
              static_cast<unsigned char>(length & 0xFF)};
  bytes.insert(bytes.end(), thumbnail.begin(), thumbnail.end());
  // The first two bytes of the main picture are already in place, so the copy starts after them.
  bytes.insert(bytes.end(), main.begin() + 2, main.end());
  return bytes;
}

struct JpegCase {
  std::string name;
  std::function<Bytes()> bytes;
  bool whole;
};

void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.name; }

class JpegEndTest : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegEndTest, FindsTheEndOnlyInAWholeFile) {
  const Bytes bytes = GetParam().bytes();
  // A cut file still starts like a JPEG, so this must hold in the failing cases too; only the end
  // tells them apart.
  ASSERT_TRUE(tools::IsJpeg(bytes.data(), bytes.size()));
  EXPECT_EQ(tools::JpegHasItsEnd(bytes.data(), bytes.size()), GetParam().whole);
}

const std::vector<int> kProgressive{cv::IMWRITE_JPEG_PROGRESSIVE, 1};
const std::vector<int> kRestarts{cv::IMWRITE_JPEG_RST_INTERVAL, 1};

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegEndTest,
    testing::ValuesIn(std::vector<JpegCase>{
        {"Baseline", [] { return Encode({}); }, true},
        {"BaselineCutInTheScan", [] { return Cut(Encode({}), 0.6); }, false},
        {"BaselineCutJustBeforeItsEnd",
         [] {
           Bytes b = Encode({});
           // The end marker is the last two bytes, so this removes it and nothing else.
           b.resize(b.size() - 2);
           return b;
         },
         false},
        {"BaselineCutInTheHeaders", [] { return Cut(Encode({}), 0.01); }, false},
        {"BytesAfterTheEnd",
         [] {
           Bytes b = Encode({});
           for (unsigned char c : std::string("trailer of a camera")) b.push_back(c);
           return b;
         },
         true},
        {"Progressive", [] { return Encode(kProgressive); }, true},
        {"ProgressiveCutBetweenScans", [] { return Cut(Encode(kProgressive), 0.5); }, false},
        {"RestartMarkers", [] { return Encode(kRestarts); }, true},
        {"RestartMarkersCut", [] { return Cut(Encode(kRestarts), 0.7); }, false},
        {"Thumbnail", [] { return WithThumbnail(Encode({})); }, true},
        {"ThumbnailThenCut", [] { return Cut(WithThumbnail(Encode({})), 0.6); }, false},
    }),
    [](const testing::TestParamInfo<JpegCase>& info) { return info.param.name; });

TEST(JpegEnd, OtherFilesAreNoJpeg) {
  const Bytes png = [] {
    Bytes b;
    cv::imencode(".png", cv::Mat(8, 8, CV_8UC1, cv::Scalar(0)), b);
    return b;
  }();
  EXPECT_FALSE(tools::IsJpeg(png.data(), png.size()));
  // The pointer is valid but the length is zero, so the check has to look at the length before the
  // bytes.
  EXPECT_FALSE(tools::IsJpeg(png.data(), 0));
}

}  // namespace
}  // namespace pemko::test
