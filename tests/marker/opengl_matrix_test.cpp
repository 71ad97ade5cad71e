/*
 * Checks the layout and the axis flip of Marker::GetOpenGlMatrix. A marker is built from projected
 * corners, then SetPose replaces the solved pose with chosen numbers, so the expected matrix does
 * not depend on the solver. One test compares whole matrices for a simple pose, the other checks a
 * general rotation element by element.
 */
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "pemko.h"
#include "support/marker_scene.h"

namespace pemko {
namespace {

struct OpenGlCase {
  std::string name;
  bool flipYZ;
  // In memory order, column after column, so the translation is in elements 12 to 14.
  std::array<double, 16> expected;
};

void PrintTo(const OpenGlCase& c, std::ostream* os) { *os << c.name; }

class OpenGlMatrixTest : public ::testing::TestWithParam<OpenGlCase> {};

TEST_P(OpenGlMatrixTest, IdentityRotationAndTranslation123) {
  const test::TestCamera camera;
  const auto corners = test::ProjectCorners(camera, test::TableTopPose());
  Marker marker(0, corners.data(), &camera.matrix, &camera.distortion);
  test::SetPose(marker, {0, 0, 0}, {1, 2, 3});

  std::array<double, 16> m;
  // No expected element is 7, so one that is left unwritten fails.
  m.fill(7.0);
  marker.GetOpenGlMatrix(m.data(), GetParam().flipYZ);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m[i], GetParam().expected[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    FlipYZ, OpenGlMatrixTest,
    ::testing::Values(
        OpenGlCase{"OpenCvAxes", false, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
        OpenGlCase{"OpenGlAxes", true, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 1, -2, -3, 1}}),
    [](const ::testing::TestParamInfo<OpenGlCase>& info) { return info.param.name; });

TEST(OpenGlMatrix, IsColumnMajorWithTheRotationOfTheRodriguesVector) {
  const test::TestCamera camera;
  const auto corners = test::ProjectCorners(camera, test::TableTopPose());
  Marker marker(0, corners.data(), &camera.matrix, &camera.distortion);
  // The three rotation components differ and none is zero, so the matrix is not symmetric and a
  // transposed result would fail.
  test::SetPose(marker, {0.3f, -0.2f, 1.1f}, {-4, 5, 30});
  const cv::Matx33d rotation = test::RotationOf(marker.rotationVector);

  for (bool flipYZ : {false, true}) {
    SCOPED_TRACE(flipYZ);
    std::array<double, 16> m;
    marker.GetOpenGlMatrix(m.data(), flipYZ);
    const double s = flipYZ ? -1.0 : 1.0;
    // The flip negates the y and z rows, translation included: 5 becomes -5 and 30 becomes -30,
    // while x stays.
    const double rowSign[3] = {1, s, s};
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column) {
        // Row 2, column 1 is element 6; in row-major order it would be element 9.
        EXPECT_NEAR(m[4 * column + row], rowSign[row] * rotation(row, column), 1e-6);
      }
      // Here `row` serves as a column index: elements 3, 7 and 11 are the bottom row of the
      // matrix.
      EXPECT_EQ(m[4 * row + 3], 0.0);
    }
    EXPECT_EQ(m[12], -4.0);
    EXPECT_EQ(m[13], 5.0 * s);
    EXPECT_EQ(m[14], 30.0 * s);
    EXPECT_EQ(m[15], 1.0);
  }
}

}  // namespace
}  // namespace pemko
