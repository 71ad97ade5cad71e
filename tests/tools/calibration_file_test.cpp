// Calibration files as OpenCV's calibration sample writes them through cv::FileStorage, read
// back by the tools; files without the matrices, with matrices of the wrong shape or values,
// and files that are no calibration at all, refused with one line.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/calibration.h"
#include "support/scratch_folder.h"

namespace pemko::test {
namespace {

using tools::Calibration;

// One file the reader must accept. The cases fill the fields by position, so their order here
// matters.
struct FileCase {
  std::string name;
  std::string extension;  // ".yml" or ".xml"
  std::vector<double> distortion;
  bool asColumn;
  bool withImageSize;
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of the struct. It
// makes a failure show the case's name instead of its raw bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// The layout of OpenCV's calibration sample: the matrices, the image size, and more it does not
// matter to us.
void WriteSampleFile(const std::string& path, const FileCase& c) {
  // FileStorage picks YAML or XML from the extension. It finishes the file when it is destroyed at
  // the end of this function, so the caller can read it straight after the return.
  cv::FileStorage file(path, cv::FileStorage::WRITE);
  file << "calibration_time" << "Thu Dec 24 10:00:00 2026";
  if (c.withImageSize) file << "image_width" << 1280 << "image_height" << 720;
  file << "board_width" << 9 << "board_height" << 6 << "square_size" << 0.025;
  file << "flags" << 0;
  // The four values differ, so a mix-up of focal lengths and centre shows. Each is exact in
  // binary, which lets the test compare with EXPECT_EQ.
  file << "camera_matrix" << cv::Mat(cv::Matx33d(1012.5, 0, 641.25, 0, 1018.75, 355.5, 0, 0, 1));
  // A vector becomes a matrix of one column, and the transpose below turns it into one row.
  cv::Mat d(c.distortion, true);
  file << "distortion_coefficients" << (c.asColumn ? d : d.t());
  file << "avg_reprojection_error" << 0.31;
}

class CalibrationFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(CalibrationFileTest, ReadsWhatOpenCvWrote) {
  const FileCase& c = GetParam();
  const ScratchFolder folder;
  const std::string path = folder / ("calib" + c.extension);
  WriteSampleFile(path, c);
  Calibration calibration;
  std::string error;
  // ASSERT rather than EXPECT, as the fields mean nothing after a failed read.
  ASSERT_TRUE(tools::ReadCalibration(path, calibration, error)) << error;
  EXPECT_EQ(calibration.fx, 1012.5);
  EXPECT_EQ(calibration.fy, 1018.75);
  EXPECT_EQ(calibration.cx, 641.25);
  EXPECT_EQ(calibration.cy, 355.5);
  // Row or column, the coefficients must come back as the same flat list, in order and exactly
  // equal after their trip through text.
  EXPECT_EQ(calibration.distortion, c.distortion);
  EXPECT_EQ(calibration.imageSize, c.withImageSize ? cv::Size(1280, 720) : cv::Size());
  EXPECT_TRUE(tools::MatchesFrameSize(calibration, {1280, 720}, error));
  // A file with no image size matches any frame, while one that records 1280 x 720 must turn 640 x
  // 480 down.
  EXPECT_EQ(tools::MatchesFrameSize(calibration, {640, 480}, error), !c.withImageSize);
}

// The cases cover 4, 5, 8 and 14 coefficients. Their names become test names, so they may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, CalibrationFileTest,
    ::testing::Values(FileCase{"YamlFive", ".yml", {-0.3, 0.1, 0.001, -0.002, 0.01}, true, true},
                      FileCase{"XmlFive", ".xml", {-0.3, 0.1, 0.001, -0.002, 0.01}, true, true},
                      FileCase{"YamlFourAsARow", ".yml", {-0.2, 0.05, 0, 0}, false, true},
                      FileCase{"XmlEightNoImageSize", ".xml",
                               {-0.3, 0.1, 0, 0, 0.01, 0.02, -0.01, 0.003}, true, false},
                      FileCase{"YamlFourteen", ".yml",
                               {-0.3, 0.1, 0, 0, 0.01, 0.02, -0.01, 0.003, 1e-4, -1e-4, 2e-4,
                                -2e-4, 0.001, -0.001},
                               false, true}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// One file the reader must refuse, with the reason it should give.
struct BadFile {
  std::string name;
  std::string text;  // the file, as written
  std::string message;  // a part of the one line it gets
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class BadCalibrationFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadCalibrationFileTest, IsRefusedWithOneLine) {
  const BadFile& c = GetParam();
  const ScratchFolder folder;
  // An empty text writes no file at all, so the path names one that does not exist.
  const std::string path = c.text.empty() ? folder / "missing.yml" : folder.WriteText("c.yml", c.text);
  Calibration calibration;
  std::string error;
  EXPECT_FALSE(tools::ReadCalibration(path, calibration, error));
  // Only a part of the message is compared, and the whole of it is printed on failure.
  EXPECT_NE(error.find(c.message), std::string::npos) << error;
  // Even a newline at the end of the message would fail here.
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// FileStorage recognises YAML by this first line. Without it the cases below would fail as
// unreadable text, before their matrices are looked at.
const char kHeader[] = "%YAML:1.0\n---\n";
// A good matrix, so a case that uses it can be refused only for its coefficients.
const char kMatrix[] =
    "camera_matrix: !!opencv-matrix\n   rows: 3\n   cols: 3\n   dt: d\n"
    "   data: [ 1000., 0., 640., 0., 1000., 360., 0., 0., 1. ]\n";
// Writes a column of `count` values, `first` and then zeros: Distortion(5, ".nan") gives ".nan,
// 0., 0., 0., 0.". The count must be at least 1, since `first` is written in any case and has to
// agree with `rows`.
std::string Distortion(int count, const std::string& first = "-0.3") {
  std::string data = first;
  for (int i = 1; i < count; ++i) data += ", 0.";
  return "distortion_coefficients: !!opencv-matrix\n   rows: " + std::to_string(count) +
         "\n   cols: 1\n   dt: d\n   data: [ " + data + " ]\n";
}

// From the third case on, the YAML is well formed and has one thing wrong, so the message shows
// which check refused it. ZeroFocal, for one, sets only fx to 0 and keeps fy at 1000.
INSTANTIATE_TEST_SUITE_P(
    Files, BadCalibrationFileTest,
    ::testing::Values(
        BadFile{"Missing", "", "cannot read"},
        BadFile{"NotYamlOrXml", "this is no calibration\n\x01\x02", "not a calibration file"},
        BadFile{"NoCameraMatrix", std::string(kHeader) + Distortion(5), "no camera_matrix"},
        BadFile{"NoDistortion", std::string(kHeader) + kMatrix, "no distortion_coefficients"},
        BadFile{"SixCoefficients", std::string(kHeader) + kMatrix + Distortion(6),
                "4, 5, 8, 12 or 14"},
        BadFile{"NotANumber", std::string(kHeader) + kMatrix + Distortion(5, ".nan"),
                "not finite"},
        BadFile{"TwoByThree",
                std::string(kHeader) +
                    "camera_matrix: !!opencv-matrix\n   rows: 2\n   cols: 3\n   dt: d\n"
                    "   data: [ 1000., 0., 640., 0., 1000., 360. ]\n" + Distortion(5),
                "3 x 3"},
        BadFile{"ZeroFocal",
                std::string(kHeader) +
                    "camera_matrix: !!opencv-matrix\n   rows: 3\n   cols: 3\n   dt: d\n"
                    "   data: [ 0., 0., 640., 0., 1000., 360., 0., 0., 1. ]\n" + Distortion(5),
                "positive"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return info.param.name; });

TEST(MarkerLengthTest, TranslationsInFifthsOfTheSideBecomeMetres) {
  const float units[3] = {1.0f, -2.5f, 40.0f};
  // With a side of 0.05 m one unit is 0.05 / 5 = 0.01 m, so -2.5 units become -0.025 m and the
  // sign is kept.
  const std::array<double, 3> metres = tools::TranslationInMetres(units, 0.05);
  // The inputs are exact as floats, so only the rounding of the double arithmetic is left, and
  // EXPECT_DOUBLE_EQ allows for that.
  EXPECT_DOUBLE_EQ(metres[0], 0.01);
  EXPECT_DOUBLE_EQ(metres[1], -0.025);
  EXPECT_DOUBLE_EQ(metres[2], 0.4);
}

}  // namespace
}  // namespace pemko::test
