/*
 * Builds markers from the projected corners of a known pose and checks the pose the constructor
 * solves, for both values of PoseSelection. With POSE_UPRIGHT_JITTER the constructor may also draw
 * from the shared jitterEngine and cornerJitter. To count those draws, a JitterSnapshot is taken
 * before the marker is built, and the values the source gives next are compared with those
 * expected after a number of skipped draws. The source is global and keeps its state between
 * tests, so the snapshot has to come right before the build.
 */
#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>

#include <array>
#include <random>
#include <vector>

#include "marker/jitter.h"
#include "marker/pose.h"
#include "pemko.h"
#include "support/marker_scene.h"

namespace pemko {
namespace {

using test::TestCamera;
using test::TestPose;

// 392 draws in total. The number has to change together with the retry loop of the marker code.
constexpr int kDrawsOfAllRetries = 49 * 4 * 2;

// The state of the shared random source when it was made, and the draws that follow it.
class JitterSnapshot {
 public:
  // The distribution is saved along with the engine because it may hold back a value:
  // implementations commonly make normal values in pairs and keep the second for the next call.
  JitterSnapshot() : engine_(jitterEngine), distribution_(cornerJitter) {}

  // The next draws of the shared source, taken from copies so that it is left where it is.
  static std::vector<float> NextDraws(std::mt19937 engine, std::normal_distribution<float> d) {
    std::vector<float> draws;
    // A run of eight values is compared, as a single one would say less about whether both sources
    // are at the same point.
    for (int i = 0; i < 8; ++i) draws.push_back(d(engine));
    return draws;
  }

  // The draws the source would give after `skipped` draws from the saved state.
  std::vector<float> DrawsAfter(int skipped) const {
    std::mt19937 engine = engine_;
    std::normal_distribution<float> distribution = distribution_;
    // Skips through the distribution and not with engine.discard(), because the number of engine
    // outputs used for one normal value is not fixed.
    for (int i = 0; i < skipped; ++i) distribution(engine);
    return NextDraws(engine, distribution);
  }

 private:
  std::mt19937 engine_;
  std::normal_distribution<float> distribution_;
};

std::vector<float> CurrentNextDraws() {
  return JitterSnapshot::NextDraws(jitterEngine, cornerJitter);
}

class MarkerPoseTest : public ::testing::Test {
 protected:
  Marker Build(const TestPose& pose, PoseSelection selection) {
    // The corners are kept in the fixture, so a test can compare them with the marker's or solve
    // the pose from them again.
    corners_ = test::ProjectCorners(camera_, pose);
    return Marker(3, corners_.data(), &camera_.matrix, &camera_.distortion, selection);
  }

  TestCamera camera_;
  std::array<CvPoint2D32f, 4> corners_{};
};

class BothSelectionsTest : public MarkerPoseTest,
                          public ::testing::WithParamInterface<PoseSelection> {};

TEST_P(BothSelectionsTest, TableTopPoseIsRecovered) {
  const TestPose truth = test::TableTopPose();
  const std::vector<cv::Point2f> axis =
      test::Project(camera_, truth, {{0, 0, 0}, {0, 0, static_cast<float>(Marker::MarkerScale)}});
  // Image y grows downwards, so the tip of the axis is above its origin when its y is smaller.
  // This checks the scene itself, before the marker is judged by it.
  ASSERT_LT(axis[1].y, axis[0].y) << "the scene must show the model z axis pointing up";

  const Marker marker = Build(truth, GetParam());

  cv::Matx33d trueRotation;
  cv::Rodrigues(truth.rotation, trueRotation);
  EXPECT_LT(test::RotationAngleBetween(trueRotation, test::RotationOf(marker.rotationVector)), 0.5);
  const cv::Vec3d translation = test::TranslationOf(marker.translationVector);
  // The tolerance is relative: for a marker 30 units away the translation may be off by 0.3.
  EXPECT_LT(cv::norm(translation - truth.translation), 0.01 * cv::norm(truth.translation));
}

TEST_P(BothSelectionsTest, NewMarkerIsFoundByCodeReadingAndKeepsItsCorners) {
  const Marker marker = Build(test::TableTopPose(), GetParam());
  EXPECT_EQ(marker.id, 3);
  EXPECT_EQ(marker.state, 0);
  EXPECT_EQ(marker.relativeDist, 0.0);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(marker.corners[k].x, corners_[k].x);
    EXPECT_EQ(marker.corners[k].y, corners_[k].y);
  }
  // Callers read these matrices element by element as float, so shape and type are part of the
  // contract.
  for (const CvMat* m : {marker.rotationVector, marker.translationVector}) {
    EXPECT_EQ(m->rows, 3);
    EXPECT_EQ(m->cols, 1);
    EXPECT_EQ(CV_MAT_TYPE(m->type), CV_32FC1);
  }
}

INSTANTIATE_TEST_SUITE_P(Selections, BothSelectionsTest,
                         ::testing::Values(POSE_BEST_FIT, POSE_UPRIGHT_JITTER),
                         [](const ::testing::TestParamInfo<PoseSelection>& info) {
                           return info.param == POSE_BEST_FIT ? "BestFit" : "UprightJitter";
                         });

TEST_F(MarkerPoseTest, UprightFirstPoseDrawsNothingFromTheSharedSource) {
  const JitterSnapshot before;
  const Marker marker = Build(test::TableTopPose(), POSE_UPRIGHT_JITTER);
  // The test means something only if the first pose is upright, so this is asserted before the
  // draws are compared.
  ASSERT_TRUE(IsUpright(marker.rotationVector, marker.translationVector, &camera_.matrix,
                        &camera_.distortion));
  EXPECT_EQ(CurrentNextDraws(), before.DrawsAfter(0));
}

TEST_F(MarkerPoseTest, NeverUprightMarkerKeepsItsUnjitteredPose) {
  // From the load-time state, so that the draws of the retries, and any failure, reproduce.
  jitterEngine.seed(5489u);
  // Reseeding the engine is not enough: a value the distribution kept from an earlier test would
  // come out first and shift the sequence.
  cornerJitter.reset();
  const TestPose truth = test::FaceOnBelowCentrePose();
  // Has to follow the reseeding; a snapshot of the older state would predict other draws.
  const JitterSnapshot before;
  const Marker marker = Build(truth, POSE_UPRIGHT_JITTER);

  // Every retry was tried, with the usual draws...
  EXPECT_EQ(CurrentNextDraws(), before.DrawsAfter(kDrawsOfAllRetries));
  // Shows that the retries ran out without success, so the pose checked below is the fallback.
  EXPECT_FALSE(IsUpright(marker.rotationVector, marker.translationVector, &camera_.matrix,
                         &camera_.distortion));

  // ...and the pose is the one solved from the corners as given.
  std::vector<cv::Point2f> imagePoints;
  for (const CvPoint2D32f& c : corners_) imagePoints.emplace_back(c.x, c.y);
  cv::Mat rotation(3, 1, CV_32FC1);
  cv::Mat translation(3, 1, CV_32FC1);
  // `false` means no starting guess, so the solution depends on the given corners alone.
  cv::solvePnP(test::ModelCorners(), imagePoints, camera_.Matrix(), camera_.Distortion(), rotation,
               translation, false, cv::SOLVEPNP_ITERATIVE);
  for (int i = 0; i < 3; ++i) {
    // EXPECT_FLOAT_EQ allows four units in the last place, so a pose solved from noticeably moved
    // corners does not pass.
    EXPECT_FLOAT_EQ(CV_MAT_ELEM(*marker.rotationVector, float, i, 0), rotation.at<float>(i));
    EXPECT_FLOAT_EQ(CV_MAT_ELEM(*marker.translationVector, float, i, 0), translation.at<float>(i));
  }
  cv::Matx33d trueRotation;
  cv::Rodrigues(truth.rotation, trueRotation);
  EXPECT_LT(test::RotationAngleBetween(trueRotation, test::RotationOf(marker.rotationVector)), 0.5);
  // The jitter must not leak into the stored corners either; they have to equal the input exactly.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(marker.corners[k].x, corners_[k].x);
    EXPECT_EQ(marker.corners[k].y, corners_[k].y);
  }
}

}  // namespace
}  // namespace pemko
