// Best-fit pose selection on corners projected from known poses: every tilt direction and in-plane
// rotation, the tie-break of nearly equal fits, and what a marker reports of the other pose.
#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>

#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "marker/jitter.h"
#include "marker/pose.h"
#include "marker/pose_selection.h"
#include "pemko.h"
#include "render/camera.h"
#include "render/pose.h"
#include "support/marker_scene.h"

namespace pemko {
namespace {

const render::Camera kCamera{640, 480, 0.86};

// The library's camera model for kCamera, as a detector holds it.
struct CameraModel {
  float matrixData[9];
  float distortionData[4] = {0, 0, 0, 0};
  CvMat matrix;
  CvMat distortion;

  CameraModel() {
    const cv::Matx33d k = kCamera.Matrix();
    for (int i = 0; i < 9; ++i) matrixData[i] = static_cast<float>(k.val[i]);
    matrix = cvMat(3, 3, CV_32FC1, matrixData);
    distortion = cvMat(1, 4, CV_32FC1, distortionData);
  }
  CameraModel(const CameraModel&) = delete;
  CameraModel& operator=(const CameraModel&) = delete;
};

// The marker tilted by `tilt` degrees about the image-plane axis at `axis` degrees from the
// image x axis (0: top edge towards the camera, 180: away from it, as on a table), turned in its
// plane by `roll`, its centre at `centre`, `side` pixels across were it facing the camera.
render::Pose PoseOf(double axis, double tilt, double roll, double side,
                    cv::Point2d centre = {320, 240}) {
  return render::PlacePose(kCamera, centre, side,
                           render::TiltRotation(axis, tilt) * render::FacingRotation(roll));
}

std::array<CvPoint2D32f, 4> CornersOf(const render::Pose& pose) {
  std::vector<cv::Point2f> image;
  cv::projectPoints(test::ModelCorners(), pose.rvec, pose.tvec, kCamera.Matrix(), cv::noArray(),
                    image);
  std::array<CvPoint2D32f, 4> corners;
  for (int k = 0; k < 4; ++k) corners[k] = cvPoint2D32f(image[k].x, image[k].y);
  return corners;
}

double DegreesOff(const cv::Vec3d& rotation, const render::Pose& truth) {
  cv::Matx33d r;
  cv::Rodrigues(rotation, r);
  return test::RotationAngleBetween(r, render::RotationOf(truth));
}

cv::Vec3d RotationOf(const Marker& marker) { return test::RotationOfVector(marker.rotationVector); }

cv::Vec3d Vec(const float* v) { return {v[0], v[1], v[2]}; }

// RMS distance of the corners from the model corners projected with the pose.
double Rms(const std::array<CvPoint2D32f, 4>& corners, const cv::Vec3d& rotation,
           const cv::Vec3d& translation) {
  std::vector<cv::Point2f> image;
  cv::projectPoints(test::ModelCorners(), rotation, translation, kCamera.Matrix(), cv::noArray(),
                    image);
  double sum = 0;
  for (int k = 0; k < 4; ++k) {
    sum += std::pow(image[k].x - corners[k].x, 2) + std::pow(image[k].y - corners[k].y, 2);
  }
  return std::sqrt(sum / 4);
}

using ExactCase = std::tuple<double, double, double>;  // tilt axis, tilt, roll

class ExactCornersTest : public ::testing::TestWithParam<ExactCase> {
 protected:
  CameraModel camera_;
};

TEST_P(ExactCornersTest, BestFitRecoversThePoseAndReportsTheOther) {
  const auto [axis, tilt, roll] = GetParam();
  const render::Pose truth = PoseOf(axis, tilt, roll, 200);
  const std::array<CvPoint2D32f, 4> corners = CornersOf(truth);
  const std::mt19937 engineBefore = jitterEngine;

  const Marker marker(1, corners.data(), &camera_.matrix, &camera_.distortion);

  EXPECT_LT(DegreesOff(RotationOf(marker), truth), 0.05);
  const cv::Vec3d translation = test::TranslationOf(marker.translationVector);
  EXPECT_LT(cv::norm(translation - truth.tvec), 1e-4 * cv::norm(truth.tvec));
  EXPECT_LT(marker.reprojectionError, 0.01);
  EXPECT_NEAR(marker.reprojectionError, Rms(corners, RotationOf(marker), translation), 1e-3);
  // The other pose, and its error on the same corners.
  ASSERT_TRUE(std::isfinite(marker.alternativeReprojectionError));
  EXPECT_NEAR(marker.alternativeReprojectionError,
              Rms(corners, Vec(marker.alternativeRotation), Vec(marker.alternativeTranslation)),
              1e-3);
  EXPECT_GE(marker.alternativeReprojectionError, marker.reprojectionError);
  EXPECT_TRUE(jitterEngine == engineBefore) << "best fit draws nothing from the jitter source";
}

std::string ExactCaseName(const ::testing::TestParamInfo<ExactCase>& info) {
  const auto [axis, tilt, roll] = info.param;
  auto n = [](double v) { return std::to_string(static_cast<int>(v < 0 ? 360 + v : v)); };
  return "Axis" + n(axis) + "Tilt" + n(tilt) + "Roll" + n(roll);
}

INSTANTIATE_TEST_SUITE_P(Poses, ExactCornersTest,
                         ::testing::Combine(::testing::Values(0, 45, 90, 135, 180, 225, 270, 315),
                                            ::testing::Values(0, 10, 25, 45),
                                            ::testing::Values(0, 37, 90, 180, -135)),
                         ExactCaseName);

// The upright pose wins only where the two fits cannot be told apart: far away, near the optical
// axis and leaning forward a little, the mirrored pose is a minimum of its own.
struct TieCase {
  std::string name;
  double side;     // pixels, were the marker facing the camera
  bool fitsEqual;  // the two fits lie within the tie margin
};

class TieBreakTest : public ::testing::TestWithParam<TieCase> {
 protected:
  CameraModel camera_;
};

TEST_P(TieBreakTest, UprightPoseWinsOnlyOnEqualFits) {
  const render::Pose truth = PoseOf(0, 8, 20, GetParam().side);
  ASSERT_FALSE(IsUpright(truth.rvec, truth.tvec, PoseCamera(&camera_.matrix, &camera_.distortion)));
  const std::array<CvPoint2D32f, 4> corners = CornersOf(truth);

  const Marker marker(1, corners.data(), &camera_.matrix, &camera_.distortion);
  const double gap = std::abs(marker.alternativeReprojectionError - marker.reprojectionError);
  const double otherOff = DegreesOff(Vec(marker.alternativeRotation), truth);
  const double off = DegreesOff(RotationOf(marker), truth);
  ASSERT_GT(std::max(off, otherOff), 10.0) << "the scene must have two distinct poses";
  const bool upright = IsUpright(marker.rotationVector, marker.translationVector, &camera_.matrix,
                                 &camera_.distortion);
  if (GetParam().fitsEqual) {
    ASSERT_LT(gap, 0.02) << "the scene must make the two fits equal";
    EXPECT_TRUE(upright);
    EXPECT_GT(off, 10.0);
  } else {
    ASSERT_GT(gap, 0.02) << "the scene must tell the two fits apart";
    EXPECT_FALSE(upright);
    EXPECT_LT(off, 0.05);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TieBreakTest,
                         ::testing::Values(TieCase{"TinyTakesTheUprightMirror", 10, true},
                                           TieCase{"SmallKeepsItsTruePose", 24, false}),
                         [](const ::testing::TestParamInfo<TieCase>& info) {
                           return info.param.name;
                         });

// Where both polishes reach the same pose, the other pose reported is the solver's mirror, with
// its error of pixels: the view is not ambiguous.
TEST(BestFitSelection, SingleMinimumReportsTheSolversMirror) {
  const CameraModel camera;
  const render::Pose truth = PoseOf(0, 6, 20, 250);
  const std::array<CvPoint2D32f, 4> corners = CornersOf(truth);
  const Marker marker(1, corners.data(), &camera.matrix, &camera.distortion);
  EXPECT_LT(DegreesOff(RotationOf(marker), truth), 0.05);
  EXPECT_GT(DegreesOff(Vec(marker.alternativeRotation), truth), 5.0);
  EXPECT_GT(marker.alternativeReprojectionError, 5.0);
}

TEST(UprightJitterSelection, ReportsItsErrorAndNoOtherPose) {
  const CameraModel camera;
  const std::array<CvPoint2D32f, 4> corners = CornersOf(PoseOf(180, 30, 0, 150));
  const Marker marker(1, corners.data(), &camera.matrix, &camera.distortion, POSE_UPRIGHT_JITTER);
  EXPECT_NEAR(marker.reprojectionError,
              Rms(corners, RotationOf(marker), test::TranslationOf(marker.translationVector)),
              1e-4);
  EXPECT_TRUE(std::isnan(marker.alternativeReprojectionError));
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::isnan(marker.alternativeRotation[i]));
    EXPECT_TRUE(std::isnan(marker.alternativeTranslation[i]));
  }
}

TEST(BestFitSelection, CopiesCarryTheOtherPose) {
  const CameraModel camera;
  const std::array<CvPoint2D32f, 4> corners = CornersOf(PoseOf(90, 30, 10, 150));
  const Marker marker(1, corners.data(), &camera.matrix, &camera.distortion);
  Marker assigned(2, corners.data(), &camera.matrix, &camera.distortion, POSE_UPRIGHT_JITTER);
  assigned = marker;
  for (const Marker& copy : {Marker(marker), assigned}) {
    EXPECT_EQ(copy.reprojectionError, marker.reprojectionError);
    EXPECT_EQ(copy.alternativeReprojectionError, marker.alternativeReprojectionError);
    EXPECT_EQ(Vec(copy.alternativeRotation), Vec(marker.alternativeRotation));
    EXPECT_EQ(Vec(copy.alternativeTranslation), Vec(marker.alternativeTranslation));
  }
}

// Which traced corners a pose must not be fitted to: those of a quad the contour does not back
// all round, and any that the refinement moved beyond what blur explains.
struct TracedCornersCase {
  const char* name;
  QuadCategory category;
  double shift;  // how far the refinement moved corner 2, pixels
  bool notTheMarkers;
};

class TracedCornersTest : public ::testing::TestWithParam<TracedCornersCase> {};

TEST_P(TracedCornersTest, NotTheMarkersWhenRebuiltOrMovedFar) {
  const TracedCornersCase& c = GetParam();
  const CvPoint2D32f traced[4] = {{100, 100}, {200, 102}, {198, 201}, {99, 199}};
  CvPoint2D32f refined[4] = {{100.4f, 100.3f}, {199.6f, 102.4f}, {198, 201}, {99.5f, 198.6f}};
  refined[2].x += static_cast<float>(c.shift * 0.6);
  refined[2].y += static_cast<float>(c.shift * 0.8);
  EXPECT_EQ(TracedCornersAreNotTheMarkers(c.category, traced, refined), c.notTheMarkers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TracedCornersTest,
    ::testing::Values(TracedCornersCase{"CompleteRefinedALittle", QUAD_COMPLETE, 0.5, false},
                      TracedCornersCase{"CompleteMovedAsBlurDoes", QUAD_COMPLETE, 2.5, false},
                      TracedCornersCase{"CompleteCornerMovedFar", QUAD_COMPLETE, 3.5, true},
                      TracedCornersCase{"OnePartialEdge", QUAD_ONE_PARTIAL_EDGE, 0, true},
                      TracedCornersCase{"CornerRebuilt", QUAD_TWO_PARTIAL_EDGES, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pemko
