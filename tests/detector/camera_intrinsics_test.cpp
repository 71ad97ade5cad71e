// A calibrated camera given to the detector: which intrinsics and distortion models it takes,
// what brings back the focal factor's camera, and what the OpenGL projections make of it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pemko.h"
#include "support/quad_threshold_guard.h"

namespace pemko::test {
namespace {

// Sets camera intrinsics on a detector and reads them back through its camera matrix, distortion
// coefficients and OpenGL projections. Each test first calls SetResolutionAndFOV; the focal length
// it gives is what a refused call must leave in place and what a second such call must restore.
// The setter takes doubles and the matrices hold floats, so expected values are cast before an
// exact comparison.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct IntrinsicsCase {
  std::string name;
  double fx, fy, cx, cy;
  // Empty is accepted and reads back as four zeros.
  std::vector<double> distortion;
  bool accepted;
};

void PrintTo(const IntrinsicsCase& c, std::ostream* os) { *os << c.name; }

class CameraIntrinsicsTest : public QuadThresholdGuard,
                             public ::testing::WithParamInterface<IntrinsicsCase> {};

std::vector<double> Coefficients(int count) {
  std::vector<double> d;
  // Gives 0.01, -0.02, 0.03, -0.04 and so on; no two are equal, so a swapped or dropped
  // coefficient shows.
  for (int i = 0; i < count; ++i) d.push_back(0.01 * (i + 1) * (i % 2 ? -1 : 1));
  return d;
}

TEST_P(CameraIntrinsicsTest, TakesOpenCvsModelsAndRefusesTheRest) {
  const IntrinsicsCase& c = GetParam();
  Detector detector;
  detector.SetResolutionAndFOV(1280, 720, 0.86, 400, 10);
  // Taken as a value, since later calls change the matrix.
  const float defaultFocal = detector.GetCameraMatrix()->data.fl[0];
  EXPECT_EQ(detector.SetCameraIntrinsics(c.fx, c.fy, c.cx, c.cy, c.distortion), c.accepted);
  const CvMat* k = detector.GetCameraMatrix();
  const CvMat* d = detector.GetDistortionCoeffs();
  if (!c.accepted) {
    EXPECT_EQ(k->data.fl[0], defaultFocal);
    EXPECT_EQ(d->cols, 4);
    return;
  }
  // The 3 x 3 matrix is stored row by row: fx at 0, cx at 2, fy at 4, cy at 5.
  EXPECT_EQ(k->data.fl[0], static_cast<float>(c.fx));
  EXPECT_EQ(k->data.fl[4], static_cast<float>(c.fy));
  EXPECT_EQ(k->data.fl[2], static_cast<float>(c.cx));
  EXPECT_EQ(k->data.fl[5], static_cast<float>(c.cy));
  // Asserted, because the loop below uses the column count to index the case's own coefficients.
  ASSERT_EQ(d->cols, c.distortion.empty() ? 4 : static_cast<int>(c.distortion.size()));
  for (int i = 0; i < d->cols; ++i) {
    const double expected = c.distortion.empty() ? 0 : c.distortion[i];
    EXPECT_EQ(d->data.fl[i], static_cast<float>(expected)) << i;
  }
  // Copies carry the camera; re-targeting brings back the focal factor's.
  const Detector copy(detector);
  EXPECT_EQ(copy.GetDistortionCoeffs()->cols, d->cols);
  EXPECT_EQ(copy.GetCameraMatrix()->data.fl[4], k->data.fl[4]);
  // The copy must have its own buffer; with a shared one, a change to either detector would reach
  // the other.
  EXPECT_NE(copy.GetDistortionCoeffs()->data.fl, d->data.fl);
  Detector assigned;
  assigned = detector;
  EXPECT_EQ(assigned.GetDistortionCoeffs()->cols, d->cols);
  detector.SetResolutionAndFOV(1280, 720, 0.86, 400, 10);
  EXPECT_EQ(detector.GetCameraMatrix()->data.fl[0], defaultFocal);
  // Half of the 1280 pixel width: the principal point is back at the centre.
  EXPECT_EQ(detector.GetCameraMatrix()->data.fl[2], 640.0f);
  EXPECT_EQ(detector.GetDistortionCoeffs()->cols, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(detector.GetDistortionCoeffs()->data.fl[i], 0.0f);
}

// OpenCV's models have 4, 5, 8, 12 or 14 coefficients. Each refused case breaks one rule only:
// InfiniteCoefficient has a permitted count of four, so its value alone must cause the refusal.
INSTANTIATE_TEST_SUITE_P(
    Models, CameraIntrinsicsTest,
    ::testing::Values(
        IntrinsicsCase{"NoDistortion", 1000, 1010, 630, 350, {}, true},
        IntrinsicsCase{"Four", 1000, 1010, 630, 350, Coefficients(4), true},
        IntrinsicsCase{"Five", 1000, 1010, 630, 350, Coefficients(5), true},
        IntrinsicsCase{"Eight", 1000, 1010, 630, 350, Coefficients(8), true},
        IntrinsicsCase{"Twelve", 1000, 1010, 630, 350, Coefficients(12), true},
        IntrinsicsCase{"Fourteen", 1000, 1010, 630, 350, Coefficients(14), true},
        IntrinsicsCase{"Three", 1000, 1010, 630, 350, Coefficients(3), false},
        IntrinsicsCase{"Six", 1000, 1010, 630, 350, Coefficients(6), false},
        IntrinsicsCase{"Fifteen", 1000, 1010, 630, 350, Coefficients(15), false},
        IntrinsicsCase{"ZeroFocal", 0, 1010, 630, 350, {}, false},
        IntrinsicsCase{"NegativeFocal", 1000, -5, 630, 350, {}, false},
        IntrinsicsCase{"NaNPrincipalPoint", 1000, 1010, kNaN, 350, {}, false},
        IntrinsicsCase{"InfiniteCoefficient", 1000, 1010, 630, 350,
                       {-0.3, std::numeric_limits<double>::infinity(), 0, 0}, false}),
    [](const ::testing::TestParamInfo<IntrinsicsCase>& info) { return info.param.name; });

class CameraProjectionTest : public QuadThresholdGuard {};

// Both projections take fx, fy and the principal point off the centre as they are.
TEST_F(CameraProjectionTest, ProjectionsShowBothFocalLengthsAndThePrincipalPoint) {
  Detector detector;
  detector.SetResolutionAndFOV(1280, 720, 0.86, 400, 10);
  ASSERT_TRUE(detector.SetCameraIntrinsics(1000, 1040, 655.25, 348.5, {-0.3, 0.1, 0, 0}));
  double seed[16], centred[16];
  detector.GetOpenGlProjectionMtx(seed, 1, 100);
  detector.GetPixelCentredProjection(centred, 1, 100);
  EXPECT_DOUBLE_EQ(seed[0], 2 * 1000.0 / 1280);
  EXPECT_DOUBLE_EQ(seed[5], 2 * 1040.0 / 720);
  // The principal point lies 15.25 pixels right of the centre at 640, which gives -2 * 15.25 /
  // 1280, about -0.024. The next line has the opposite sign pattern because image rows run down
  // and OpenGL's y runs up.
  EXPECT_DOUBLE_EQ(seed[8], 1 - 2 * 655.25 / 1280);
  EXPECT_DOUBLE_EQ(seed[9], 2 * 348.5 / 720 - 1);
  EXPECT_DOUBLE_EQ(centred[0], seed[0]);
  EXPECT_DOUBLE_EQ(centred[5], seed[5]);
  // Half a pixel on from the classic projection, the principal point on the pixel centre.
  EXPECT_NEAR(std::fabs(centred[8] - seed[8]), 1.0 / 1280, 1e-12);
  // Normalised coordinates span 2 units, so half a pixel is 1/720 of a unit vertically and 1/1280
  // horizontally. fabs leaves the direction of the shift open.
  EXPECT_NEAR(std::fabs(centred[9] - seed[9]), 1.0 / 720, 1e-12);
}

}  // namespace
}  // namespace pemko::test
