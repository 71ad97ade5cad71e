// The square's own pose refinement against OpenCV's general one as the oracle, and on a camera
// with lens distortion.
#include "marker/pose_refinement.h"

#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "marker/planar_poses.h"
#include "marker/rotation.h"
#include "render/camera.h"
#include "render/pose.h"
#include "support/marker_scene.h"

namespace pemko {
namespace {

const render::Camera kCamera{1280, 720, 0.86};

struct Intrinsics {
  float matrixData[9];
  float distortionData[5];
  CvMat matrix;
  CvMat distortion;

  explicit Intrinsics(const std::array<float, 5>& d) {
    const cv::Matx33d k = kCamera.Matrix();
    for (int i = 0; i < 9; ++i) matrixData[i] = static_cast<float>(k.val[i]);
    for (int i = 0; i < 5; ++i) distortionData[i] = d[i];
    matrix = cvMat(3, 3, CV_32FC1, matrixData);
    distortion = cvMat(1, 5, CV_32FC1, distortionData);
  }
  PoseCamera Pose() const { return PoseCamera(&matrix, &distortion); }
  Intrinsics(const Intrinsics&) = delete;
  Intrinsics& operator=(const Intrinsics&) = delete;
};

struct Scene {
  render::Pose truth;
  std::array<CvPoint2D32f, 4> corners;
};

// Markers of 30 to 300 px tilted by up to 60 degrees every way, their corners moved by noise of
// `noise` px; seeded.
std::vector<Scene> Scenes(const Intrinsics& camera, double noise, int count) {
  std::mt19937 engine(11);
  std::uniform_real_distribution<double> uniform(0, 1);
  std::normal_distribution<double> jitter(0, noise);
  std::vector<Scene> scenes;
  for (int i = 0; i < count; ++i) {
    Scene scene;
    scene.truth = render::PlacePose(
        kCamera, {150 + 980 * uniform(engine), 100 + 520 * uniform(engine)},
        30 + 270 * uniform(engine),
        render::TiltRotation(360 * uniform(engine), 60 * uniform(engine)) *
            render::FacingRotation(360 * uniform(engine)));
    std::vector<cv::Point2f> image;
    cv::projectPoints(test::ModelCorners(), scene.truth.rvec, scene.truth.tvec,
                      cv::cvarrToMat(&camera.matrix), cv::cvarrToMat(&camera.distortion), image);
    for (int k = 0; k < 4; ++k) {
      scene.corners[k] = cvPoint2D32f(image[k].x + jitter(engine), image[k].y + jitter(engine));
    }
    scenes.push_back(scene);
  }
  return scenes;
}

// From both planar solutions of noisy corners, the refinement ends where OpenCV's does, or lower.
TEST(SquarePoseRefinement, FitsAsWellAsOpenCvsRefinement) {
  const Intrinsics camera({0, 0, 0, 0, 0});
  for (const Scene& scene : Scenes(camera, 0.5, 500)) {
    std::vector<cv::Point2f> image;
    for (const CvPoint2D32f& c : scene.corners) image.emplace_back(c.x, c.y);
    for (const PlanarPose& start : PlanarSolutions(scene.corners.data(), camera.Pose())) {
      cv::Vec3d rotation = start.rotation;
      cv::Vec3d translation = start.translation;
      RefineSquarePose(scene.corners.data(), camera.Pose(), rotation, translation);
      cv::Mat oracleRotation(start.rotation, true);
      cv::Mat oracleTranslation(start.translation, true);
      cv::solvePnPRefineLM(test::ModelCorners(), image, cv::cvarrToMat(&camera.matrix),
                           cv::noArray(), oracleRotation, oracleTranslation);
      const double ours =
          ReprojectionRms(scene.corners.data(), camera.Pose(), rotation, translation);
      const double oracle =
          ReprojectionRms(scene.corners.data(), camera.Pose(), cv::Vec3d(oracleRotation),
                          cv::Vec3d(oracleTranslation));
      ASSERT_LE(ours, oracle + 1e-4) << "start rms " << start.rms;
    }
  }
}

// Through a distorting lens the refinement measures in the undistorted image, and leaves the
// image's own RMS to the caller.
TEST(SquarePoseRefinement, TranslationThroughLensDistortionLeavesTheRmsOpen) {
  const Intrinsics camera({-0.25f, 0.08f, 0.001f, -0.0005f, 0});
  const Scene scene = Scenes(camera, 0.0, 1)[0];
  cv::Vec3d translation = scene.truth.tvec * 1.03;
  EXPECT_TRUE(std::isnan(
      RefineSquareTranslation(scene.corners.data(), camera.Pose(), scene.truth.rvec, translation)));
  // Lens distortion is taken out of the corners by OpenCV's iteration, to about 1e-5.
  EXPECT_LT(cv::norm(translation - scene.truth.tvec), 1e-4 * cv::norm(scene.truth.tvec));
}

// Exact corners through a distorting lens: from a disturbed start the true pose comes back.
TEST(SquarePoseRefinement, RecoversThePoseThroughLensDistortion) {
  const Intrinsics camera({-0.25f, 0.08f, 0.001f, -0.0005f, 0});
  for (const Scene& scene : Scenes(camera, 0.0, 100)) {
    cv::Vec3d rotation = scene.truth.rvec + cv::Vec3d(0.01, -0.02, 0.015);
    cv::Vec3d translation = scene.truth.tvec * 1.03;
    RefineSquarePose(scene.corners.data(), camera.Pose(), rotation, translation);
    EXPECT_LT(RotationAngleBetween(rotation, scene.truth.rvec) * 180 / CV_PI, 0.01);
    EXPECT_LT(cv::norm(translation - scene.truth.tvec), 1e-3 * cv::norm(scene.truth.tvec));
  }
}

// With the rotation held, the translation alone comes back from a disturbed start; from a
// rotation a little off, it ends where no small move of it fits the corners better.
TEST(SquarePoseRefinement, TranslationAloneFitsTheCorners) {
  const Intrinsics camera({0, 0, 0, 0, 0});
  for (const Scene& scene : Scenes(camera, 0.0, 100)) {
    cv::Vec3d translation = scene.truth.tvec * 1.03 + cv::Vec3d(0.2, -0.1, 0);
    RefineSquareTranslation(scene.corners.data(), camera.Pose(), scene.truth.rvec, translation);
    EXPECT_LT(cv::norm(translation - scene.truth.tvec), 1e-6 * cv::norm(scene.truth.tvec));

    const cv::Vec3d turned = scene.truth.rvec + cv::Vec3d(0.004, 0, -0.003);
    translation = scene.truth.tvec;
    const double refinedRms =
        RefineSquareTranslation(scene.corners.data(), camera.Pose(), turned, translation);
    const double rms = ReprojectionRms(scene.corners.data(), camera.Pose(), turned, translation);
    EXPECT_NEAR(refinedRms, rms, 1e-4);
    for (int axis = 0; axis < 3; ++axis) {
      for (const double step : {-1e-3, 1e-3}) {
        cv::Vec3d moved = translation;
        moved[axis] += step * cv::norm(translation);
        EXPECT_GE(ReprojectionRms(scene.corners.data(), camera.Pose(), turned, moved), rms - 1e-9);
      }
    }
  }
}

}  // namespace
}  // namespace pemko
