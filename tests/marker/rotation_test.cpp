// Rotation vectors to matrices and the angle between two rotations, against cv::Rodrigues, over
// angles from none through half a turn and past it.
#include "marker/rotation.h"

#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace pemko {
namespace {

struct VectorCase {
  std::string name;
  cv::Vec3d rotation;
};

cv::Vec3d Turn(const cv::Vec3d& axis, double angle) { return axis * (angle / cv::norm(axis)); }

std::vector<VectorCase> VectorCases() {
  const cv::Vec3d skew(0.3, -0.8, 0.52);
  return {
      {"None", {0, 0, 0}},
      {"BelowMachinePrecision", {1e-17, -2e-17, 0}},
      {"Tiny", Turn(skew, 1e-9)},
      {"SmallStepAboutX", {2e-4, 0, 0}},
      {"SmallStepAboutY", {0, -3e-3, 0}},
      {"SmallStepAboutZ", {0, 0, 5e-2}},
      {"OneRadian", Turn(skew, 1.0)},
      {"FacingTheCamera", Turn({1, 0.02, 0}, CV_PI - 0.05)},
      {"NearlyHalfATurn", Turn(skew, CV_PI - 1e-7)},
      {"HalfATurn", Turn({0, 1, 0}, CV_PI)},
      {"PastHalfATurn", Turn(skew, 4.0)},
      {"FullTurn", Turn(skew, 2 * CV_PI)},
  };
}

class RotationTest : public ::testing::TestWithParam<VectorCase> {};

TEST_P(RotationTest, MatrixIsOpenCvs) {
  cv::Matx33d expected;
  cv::Rodrigues(GetParam().rotation, expected);
  const cv::Matx33d matrix = RotationMatrix(GetParam().rotation);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(matrix.val[i], expected.val[i], 1e-15) << i;
}

TEST_P(RotationTest, VectorComesBackFromItsMatrix) {
  const cv::Vec3d back = RotationVector(RotationMatrix(GetParam().rotation));
  // The same rotation, within half a turn: the angle between the two is nought.
  EXPECT_NEAR(RotationAngleBetween(back, GetParam().rotation), 0, 1e-7);
  EXPECT_LE(cv::norm(back), CV_PI + 1e-12);
}

// The angle of the relative rotation, as OpenCV measures it: the length of its vector.
TEST_P(RotationTest, AngleBetweenIsThatOfTheRelativeRotation) {
  const cv::Vec3d other(0.4, 0.1, -0.25);
  cv::Matx33d a;
  cv::Matx33d b;
  cv::Rodrigues(GetParam().rotation, a);
  cv::Rodrigues(other, b);
  cv::Vec3d relative;
  cv::Rodrigues(a.t() * b, relative);
  EXPECT_NEAR(RotationAngleBetween(GetParam().rotation, other), cv::norm(relative), 1e-7);
  EXPECT_NEAR(RotationAngleBetween(GetParam().rotation, GetParam().rotation), 0, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Vectors, RotationTest, ::testing::ValuesIn(VectorCases()),
                         [](const ::testing::TestParamInfo<VectorCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace pemko
