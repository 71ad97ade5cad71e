/*
 * Checks how a Detector sets itself up from a frame size and a focal factor, before any frame is
 * examined. Each test builds a detector through a constructor or SetResolutionAndFOV, reads its
 * private state through Internals and compares it with worked-out numbers. The quad thresholds are
 * static members of Quad, so configuring one detector changes them for the whole process, and a
 * test has to read them before another detector is configured. The last two tests see the camera
 * model from outside, through the projection matrix built from it.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "support/detector_access.h"
#include "pemko.h"
#include "support/quad_threshold_guard.h"

namespace pemko {
namespace {

using detail::Internals;

// One frame size with the values expected from it. The detector is made by a callback inside the
// test because building it writes the static quad thresholds: detectors built along with the table
// would leave only the last one's values for every case.
struct SizingCase {
  std::string name;
  std::function<std::unique_ptr<Detector>()> make;
  int width;
  int height;
  double maxSegmentDeviation;
  double shortSegmentLength;
  double minQuadArea;
  double minQuadEdgeLength;
};

// GoogleTest finds this overload through the argument's namespace; without it a failing case would
// be printed as the raw bytes of the struct.
void PrintTo(const SizingCase& c, std::ostream* os) { *os << c.name; }

// Starts without a frame size and receives one afterwards, with 400 and 10 as the quad thresholds
// before scaling.
std::unique_ptr<Detector> Retargeted(int width, int height) {
  auto detector = std::make_unique<Detector>();
  detector->SetResolutionAndFOV(width, height, 0.86, 400, 10);
  return detector;
}

// Passes no quad thresholds, so the constructor supplies its own, and these scale differently from
// the ones in Retargeted.
std::unique_ptr<Detector> Sized(int width, int height) {
  return std::make_unique<Detector>(width, height, 0.86);
}

// The Retarget rows scale with the pixel count relative to 1280 x 720, lengths as well as areas:
// 1920 x 1080 has 2.25 times the pixels, so 8, 16, 400 and 10 become 18, 36, 900 and 22.5. The
// Sized rows move in whole steps: 1920 x 1080 still has factor 1, 2560 x 1440 doubles 3200 to
// 6400, and the two smaller frames, one of them short by a single row, get 0 throughout.
const SizingCase kSizingCases[] = {
    {"Retarget1280x720", [] { return Retargeted(1280, 720); }, 1280, 720, 8, 16, 400, 10},
    {"Retarget640x480", [] { return Retargeted(640, 480); }, 640, 480, 8.0 / 3, 16.0 / 3, 400.0 / 3,
     10.0 / 3},
    {"Retarget1920x1080", [] { return Retargeted(1920, 1080); }, 1920, 1080, 18, 36, 900, 22.5},
    {"Sized1280x720", [] { return Sized(1280, 720); }, 1280, 720, 8, 16, 3200, 56},
    {"Sized1920x1080", [] { return Sized(1920, 1080); }, 1920, 1080, 8, 16, 3200, 56},
    {"Sized2560x1440", [] { return Sized(2560, 1440); }, 2560, 1440, 16, 32, 6400, 112},
    {"Sized640x480", [] { return Sized(640, 480); }, 640, 480, 0, 0, 0, 0},
    {"Sized1280x719", [] { return Sized(1280, 719); }, 1280, 719, 0, 0, 0, 0},
};

class SizingTest : public test::QuadThresholdGuard,
                   public ::testing::WithParamInterface<SizingCase> {};

TEST_P(SizingTest, ScalesTheThresholdsToTheFrame) {
  const SizingCase& c = GetParam();
  const std::unique_ptr<Detector> detector = c.make();
  const detail::DetectorInternals d = Internals(*detector);
  EXPECT_DOUBLE_EQ(d.maxSegmentDeviation, c.maxSegmentDeviation);
  EXPECT_DOUBLE_EQ(d.shortSegmentLength, c.shortSegmentLength);
  EXPECT_DOUBLE_EQ(Quad::minQuadArea, c.minQuadArea);
  EXPECT_DOUBLE_EQ(Quad::minQuadEdgeLength, c.minQuadEdgeLength);
  // The merge angles and the cell size are the same for every row, since they do not depend on the
  // frame.
  EXPECT_EQ(d.shortSegmentMergeAngle, 45.0);
  EXPECT_EQ(d.longSegmentMergeAngle, 15.0);
  EXPECT_EQ(d.codeCellSize, 10);
}

TEST_P(SizingTest, BuildsTheCameraModelAndWorkingImages) {
  const SizingCase& c = GetParam();
  const std::unique_ptr<Detector> detector = c.make();
  const detail::DetectorInternals d = Internals(*detector);

  // The focal length in pixels is the factor times the width, on both axes: 1280 gives 1100.8. It
  // is rounded to float because the matrix stores floats and the comparison below is exact.
  const float f = static_cast<float>(0.86 * c.width);
  const std::array<float, 9> intrinsics = {f, 0, 0.5f * c.width, 0, f, 0.5f * c.height, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(d.cameraMatrixData[i], intrinsics[i]) << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d.distortionCoeffsData[i], 0.0f) << i;
  // The CvMat is a header over the detector's own array, not a second copy of the numbers. One row
  // is 3 floats of 4 bytes, hence the step of 12 here and of 16 for the four coefficients.
  EXPECT_EQ(d.cameraMatrix.data.fl, d.cameraMatrixData);
  EXPECT_EQ(CV_MAT_TYPE(d.cameraMatrix.type), CV_32FC1);
  EXPECT_EQ(d.cameraMatrix.rows, 3);
  EXPECT_EQ(d.cameraMatrix.cols, 3);
  EXPECT_EQ(d.cameraMatrix.step, 12);
  EXPECT_EQ(d.distortionCoeffs.data.fl, d.distortionCoeffsData);
  EXPECT_EQ(CV_MAT_TYPE(d.distortionCoeffs.type), CV_32FC1);
  EXPECT_EQ(d.distortionCoeffs.rows, 1);
  EXPECT_EQ(d.distortionCoeffs.cols, 4);
  EXPECT_EQ(d.distortionCoeffs.step, 16);

  EXPECT_EQ(d.imageSize.x, c.width);
  EXPECT_EQ(d.imageSize.y, c.height);
  // Checked for every row of the table, so a frame whose thresholds come out as 0 still gets its
  // images.
  for (const CvMat* image : {d.grayImage, d.binaryImage}) {
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->rows, c.height);
    EXPECT_EQ(image->cols, c.width);
    EXPECT_EQ(CV_MAT_TYPE(image->type), CV_8UC1);
  }
  EXPECT_NE(d.grayImage, d.binaryImage);
  EXPECT_NE(d.storage, nullptr);
  ASSERT_NE(d.codeImage, nullptr);
  // The side is 9 cells of codeCellSize pixels, 9 * 10 = 90, whatever the frame size.
  EXPECT_EQ(d.codeImage->width, 90);
  EXPECT_EQ(d.codeImage->height, 90);
  EXPECT_EQ(detector->GetCountOfMarkersFound(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Frames, SizingTest, ::testing::ValuesIn(kSizingCases),
                         [](const ::testing::TestParamInfo<SizingCase>& info) {
                           // GoogleTest wants these names unique and made of letters, digits and
                           // underscores, which limits what a new row may be called.
                           return info.param.name;
                         });

class DetectorConfigurationTest : public test::QuadThresholdGuard {};

TEST_F(DetectorConfigurationTest, DefaultDetectorHasNoCameraModelAndNoWorkingImages) {
  // Set beforehand to tell untouched from overwritten: a default detector must leave the static
  // thresholds as another detector may have set them.
  Quad::minQuadArea = 1234;
  Quad::minQuadEdgeLength = 56;
  const Detector detector;
  EXPECT_EQ(Quad::minQuadArea, 1234);
  EXPECT_EQ(Quad::minQuadEdgeLength, 56);

  const detail::DetectorInternals d = Internals(detector);
  EXPECT_EQ(d.maxSegmentDeviation, 0.0);
  EXPECT_EQ(d.shortSegmentLength, 0.0);
  EXPECT_EQ(d.shortSegmentMergeAngle, 45.0);
  EXPECT_EQ(d.longSegmentMergeAngle, 15.0);
  EXPECT_EQ(d.codeCellSize, 10);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(d.cameraMatrixData[i], 0.0f) << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d.distortionCoeffsData[i], 0.0f) << i;
  EXPECT_EQ(d.cameraMatrix.data.fl, d.cameraMatrixData);
  EXPECT_EQ(d.distortionCoeffs.data.fl, d.distortionCoeffsData);
  EXPECT_EQ(d.imageSize.x, 0);
  EXPECT_EQ(d.imageSize.y, 0);
  EXPECT_EQ(d.grayImage, nullptr);
  EXPECT_EQ(d.binaryImage, nullptr);
  // The storage and the code image do not depend on a frame size, so they exist already.
  EXPECT_NE(d.storage, nullptr);
  ASSERT_NE(d.codeImage, nullptr);
  EXPECT_EQ(d.codeImage->width, 90);
  EXPECT_EQ(d.codeImage->height, 90);
  EXPECT_EQ(d.codeCorners[2].x, 90.0f);
  EXPECT_EQ(d.codeCorners[2].y, 90.0f);

  EXPECT_EQ(detector.GetCountOfMarkersFound(), 0u);
  ASSERT_NE(detector.GetAllMarkers(), nullptr);
  EXPECT_TRUE(detector.GetAllMarkers()->empty());
  // Compares addresses: the caller gets the detector's own list, not a copy, so the pointer must
  // not outlive the detector.
  EXPECT_EQ(detector.GetAllMarkers(), &d.markers);
}

TEST_F(DetectorConfigurationTest, FullConstructorTakesItsArgumentsInOrder) {
  // The order is width, height, focal factor, minimum quad area and edge length, segment
  // deviation, short segment length, cell size, then the short and long merge angles. Thresholds
  // are taken unscaled: 500 stays 500 at 800 x 600.
  const Detector detector(800, 600, 0.9, 500, 20, 6, 12, 12, 40, 10);
  EXPECT_EQ(Quad::minQuadArea, 500);
  EXPECT_EQ(Quad::minQuadEdgeLength, 20);
  const detail::DetectorInternals d = Internals(detector);
  EXPECT_EQ(d.maxSegmentDeviation, 6);
  EXPECT_EQ(d.shortSegmentLength, 12);
  EXPECT_EQ(d.codeCellSize, 12);
  EXPECT_EQ(d.shortSegmentMergeAngle, 40);
  EXPECT_EQ(d.longSegmentMergeAngle, 10);
  EXPECT_EQ(d.cameraMatrixData[0], static_cast<float>(0.9 * 800));
  EXPECT_EQ(d.cameraMatrixData[2], 400.0f);
  EXPECT_EQ(d.cameraMatrixData[5], 300.0f);
  ASSERT_NE(d.grayImage, nullptr);
  EXPECT_EQ(d.grayImage->cols, 800);
  EXPECT_EQ(d.grayImage->rows, 600);

  ASSERT_NE(d.codeImage, nullptr);
  EXPECT_EQ(d.codeImage->width, 108);
  EXPECT_EQ(d.codeImage->height, 108);
  EXPECT_EQ(d.codeImage->nChannels, 1);
  EXPECT_EQ(d.codeImage->depth, IPL_DEPTH_8U);
  // Clockwise from the top left, on the outer edge of the image: 9 * 12 = 108, not 107.
  const CvPoint2D32f expected[4] = {{0, 0}, {108, 0}, {108, 108}, {0, 108}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(d.codeCorners[k].x, expected[k].x) << k;
    EXPECT_EQ(d.codeCorners[k].y, expected[k].y) << k;
  }
  EXPECT_EQ(detector.GetCountOfMarkersFound(), 0u);
}

TEST_F(DetectorConfigurationTest, SecondRetargetRecreatesOnlyTheWorkingImages) {
  Detector detector(800, 600, 0.9, 500, 20, 6, 12, 12, 40, 10);
  const IplImage* codeImage = Internals(detector).codeImage;
  const CvMemStorage* storage = Internals(detector).storage;
  detector.SetResolutionAndFOV(640, 480, 0.86, 400, 10);
  // 320 x 240 has a twelfth of the reference pixels. The expected 8 / 12 starts from 8, not from
  // the constructor's 6 or the 8 / 3 of the first retarget, so repeated calls do not accumulate.
  detector.SetResolutionAndFOV(320, 240, 0.5, 400, 10);

  const detail::DetectorInternals d = Internals(detector);
  for (const CvMat* image : {d.grayImage, d.binaryImage}) {
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->cols, 320);
    EXPECT_EQ(image->rows, 240);
  }
  EXPECT_EQ(d.imageSize.x, 320);
  EXPECT_EQ(d.imageSize.y, 240);
  EXPECT_EQ(d.cameraMatrixData[0], 160.0f);
  EXPECT_EQ(d.cameraMatrixData[2], 160.0f);
  EXPECT_EQ(d.cameraMatrixData[5], 120.0f);
  EXPECT_DOUBLE_EQ(d.maxSegmentDeviation, 8.0 / 12);
  EXPECT_DOUBLE_EQ(Quad::minQuadArea, 400.0 / 12);

  EXPECT_EQ(d.codeImage, codeImage);
  EXPECT_EQ(d.codeImage->width, 108);
  EXPECT_EQ(d.storage, storage);
  EXPECT_EQ(d.codeCellSize, 12);
  EXPECT_EQ(d.shortSegmentMergeAngle, 40);
  EXPECT_EQ(d.longSegmentMergeAngle, 10);
}

TEST_F(DetectorConfigurationTest, ProjectionMatrixFor640x480) {
  Detector detector;
  detector.SetResolutionAndFOV(640, 480, 0.86, 400, 10);
  std::array<double, 16> m;
  // No expected entry equals 7, so an element left unwritten is noticed, even one that should be
  // 0.
  m.fill(7.0);
  detector.GetOpenGlProjectionMtx(m.data(), 1.0f, 100.0f);

  const double f = static_cast<float>(0.86 * 640);
  std::array<double, 16> expected{};
  expected[0] = 2 * f / 640;
  expected[5] = 2 * f / 480;
  // With near 1 and far 100, this is (far + near) / (far - near), and entry 14 is 2 * far * near /
  // (far - near).
  expected[10] = 101.0 / 99.0;
  expected[11] = -1;
  expected[14] = 200.0 / 99.0;
  for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(m[i], expected[i]) << i;
  // The tolerance absorbs the rounding of the focal length to float.
  EXPECT_NEAR(m[0], 2 * 0.86, 1e-6);
  EXPECT_NEAR(m[5], 2 * 0.86 * 640 / 480, 1e-6);
}

TEST_F(DetectorConfigurationTest, ProjectionMatrixFollowsThePrincipalPointAndClipPlanes) {
  Detector detector(1280, 720, 0.5);
  std::array<double, 16> m;
  detector.GetOpenGlProjectionMtx(m.data(), 0.5f, 50.0f);
  EXPECT_DOUBLE_EQ(m[0], 1.0);
  EXPECT_DOUBLE_EQ(m[5], 2 * 640.0 / 720);
  // Entries 8 and 9 carry the principal point's offset from the frame centre; at (640, 360) it is
  // exactly central, so both are 0.
  EXPECT_EQ(m[8], 0.0);
  EXPECT_EQ(m[9], 0.0);
  EXPECT_DOUBLE_EQ(m[10], 50.5 / 49.5);
  EXPECT_DOUBLE_EQ(m[14], 50.0 / 49.5);
  EXPECT_EQ(m[11], -1.0);
  EXPECT_EQ(m[15], 0.0);
}

}  // namespace
}  // namespace pemko
