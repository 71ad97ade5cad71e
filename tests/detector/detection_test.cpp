// Every code in every in-plane rotation, found on rendered 1280 x 720 frames by both quad paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "detector/rendered_frames.h"

namespace pemko::test {
namespace {

using CodeCase = std::tuple<int, int, bool>;  // id, roll in degrees, segment path

std::string CodeCaseName(const ::testing::TestParamInfo<CodeCase>& info) {
  const auto [id, roll, useSegments] = info.param;
  return "Code" + std::to_string(id) + "Roll" + std::to_string(roll) + PathName(useSegments);
}

class TiltedBackMarkerTest : public ::testing::TestWithParam<CodeCase> {};

// Lying on a table in front of the camera: tilted back, a little turned sideways, in a place
// and at a slant of its own for each case.
TEST_P(TiltedBackMarkerTest, FoundWithItsIdCornersAndPose) {
  const auto [id, roll, useSegments] = GetParam();
  const int turn = roll / 90;
  render::PoseLayout layout;
  layout.centre = {300 + 90.3 * id, 280 + 45.7 * turn};
  layout.side = 150 + 5 * turn;
  layout.tiltBack = 35 + 3 * id;
  layout.tiltSide = -14 + 4 * id + turn;
  layout.roll = roll;
  const render::Frame frame = RenderScene(kHdCamera, {{Placed(id, kHdCamera, layout)}});
  const render::MarkerTruth& truth = frame.truth.markers[0];

  Detector detector;
  Configure(detector, kHdCamera);
  Detect(detector, frame.image, useSegments, false);

  ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);
  const Marker& found = detector.GetMarker(0);
  EXPECT_EQ(found.id, id);
  EXPECT_EQ(found.state, 0);
  // Corner numbers included: corner 0 is the upright code's top-right corner.
  const double cornerError = CornerError(found, truth);
  EXPECT_LT(cornerError, kCornerTolerance);
  const PoseError error = PoseErrorOf(found, truth.pose);
  EXPECT_LT(error.rotationDegrees, 1.0);
  EXPECT_LT(error.distanceFraction, 0.02);
  std::printf("[pose] tilted back code %d roll %3d %-8s: rotation %.3f deg, distance %.3f %%, "
              "corners %.3f px\n",
              id, roll, PathName(useSegments).c_str(), error.rotationDegrees,
              100 * error.distanceFraction, cornerError);
}

INSTANTIATE_TEST_SUITE_P(AllCodes, TiltedBackMarkerTest,
                         ::testing::Combine(::testing::Range(0, 8),
                                            ::testing::Values(0, 90, 180, 270),
                                            ::testing::Bool()),
                         CodeCaseName);

class FacingMarkerTest : public ::testing::TestWithParam<bool> {};

// Squarely facing the camera the pose is poorly conditioned (the upright test that picks it is
// nearly undecided), so its error is measured and printed, not bounded; id and corners are.
TEST_P(FacingMarkerTest, FoundWithItsIdAndCornersPoseErrorMeasured) {
  const bool useSegments = GetParam();
  const std::vector<cv::Point2d> centres = {{640, 360}, {300.5, 220.5}, {980.3, 540.7}};
  double worstCorner = 0;
  double worstRotation = 0;
  double worstDistance = 0;
  double sumRotation = 0;
  double sumDistance = 0;
  int measured = 0;
  Detector detector;
  Configure(detector, kHdCamera);
  for (int id = 0; id < 8; ++id) {
    for (int roll : {0, 90, 180, 270}) {
      for (const cv::Point2d& centre : centres) {
        SCOPED_TRACE("code " + std::to_string(id) + " roll " + std::to_string(roll) + " at (" +
                     std::to_string(centre.x) + ", " + std::to_string(centre.y) + ")");
        render::PoseLayout layout;
        layout.centre = centre;
        layout.side = 120;
        layout.roll = roll;
        const render::Frame frame = RenderScene(kHdCamera, {{Placed(id, kHdCamera, layout)}});
        Detect(detector, frame.image, useSegments, false);
        ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);
        const Marker& found = detector.GetMarker(0);
        EXPECT_EQ(found.id, id);
        const double cornerError = CornerError(found, frame.truth.markers[0]);
        EXPECT_LT(cornerError, kCornerTolerance);
        worstCorner = std::max(worstCorner, cornerError);
        const PoseError error = PoseErrorOf(found, frame.truth.markers[0].pose);
        worstRotation = std::max(worstRotation, error.rotationDegrees);
        worstDistance = std::max(worstDistance, error.distanceFraction);
        sumRotation += error.rotationDegrees;
        sumDistance += error.distanceFraction;
        ++measured;
      }
    }
  }
  std::printf("[pose] facing, %s path, %d markers: rotation mean %.3f deg, worst %.3f deg; "
              "distance mean %.3f %%, worst %.3f %%; corners worst %.3f px\n",
              PathName(useSegments).c_str(), measured, sumRotation / measured, worstRotation,
              100 * sumDistance / measured, 100 * worstDistance, worstCorner);
}

INSTANTIATE_TEST_SUITE_P(Paths, FacingMarkerTest, ::testing::Bool(),
                         [](const auto& info) { return PathName(info.param); });

}  // namespace
}  // namespace pemko::test
