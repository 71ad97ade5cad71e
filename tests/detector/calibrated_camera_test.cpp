// Frames rendered through a calibrated camera (fx != fy, the principal point off the centre,
// strong barrel distortion): given the calibration, the detector finds the markers with corners
// and poses as good as through the focal factor's camera; without it, clearly worse (printed,
// not bounded).
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "accuracy/accuracy_measure.h"
#include "accuracy/accuracy_scenes.h"
#include "pemko.h"
#include "render/background.h"
#include "render/frame.h"
#include "support/quad_threshold_guard.h"

namespace pemko::test {
namespace {

#if defined(PEMKO_SANITIZED_BUILD)
constexpr int kFrames = 8;
#else
constexpr int kFrames = 32;
#endif
constexpr std::uint32_t kSeed = 4711;

render::Camera Calibrated() {
  render::Camera camera{1280, 720};
  camera.fx = 1010;
  camera.fy = 1045;
  camera.cx = 662.5;
  camera.cy = 341.25;
  camera.distortion = {-0.3, 0.09, 0.0008, -0.0006, -0.01};
  return camera;
}

// The bounds of frames through the focal factor's camera: the accuracy test's for the
// contour's corners, the refinement's for refined ones; measured with the calibration (seed
// 4711): corner RMS 0.63-0.69 px and 0.04 px refined, rotation median 0.28-0.37 deg and
// 0.06 deg refined, position median 1.0% and 0.02% refined, no pose 10 deg off; without it
// 56% of the poses are more than 10 deg off and the position median is 4-5%.
constexpr double kMinFound = 0.97;
constexpr double kMaxCornerRms = 0.85;
constexpr double kMaxRefinedCornerRms = 0.10;
// Contour corners sit where straight lines fitted to the curved edges meet, which costs their
// rotations a little more than through an undistorted lens.
constexpr double kMaxRotationMedian = 0.5;  // degrees
constexpr double kMaxRefinedRotationMedian = 0.25;
constexpr double kMaxTranslationMedian = 1.5;     // per cent of the distance
constexpr double kMaxRefinedTranslationMedian = 0.3;
constexpr double kMaxWrongShare = 0.01;

struct Setup {
  bool calibrated;
  bool refine;
  bool useSegments;
};

Figures Detect(const std::vector<render::Frame>& frames, const std::vector<AccuracyFrame>& scenes,
            const Setup& setup) {
  const render::Camera camera = Calibrated();
  Detector detector;
  detector.SetResolutionAndFOV(camera.width, camera.height, camera.fx / camera.width, 400, 10);
  if (setup.calibrated) {
    EXPECT_TRUE(detector.SetCameraIntrinsics(camera.fx, camera.fy, camera.cx, camera.cy,
                                             camera.distortion));
  }
  detector.SetCornerRefinement(setup.refine);
  double projection[16];
  detector.GetPixelCentredProjection(projection, 1, 10000);
  std::vector<FrameOutcome> outcomes;
  for (size_t i = 0; i < frames.size(); ++i) {
    cv::Mat image = frames[i].image.clone();
    IplImage header = cvIplImage(image);
    detector.DetectMarkers(&header, setup.useSegments, false);
    outcomes.push_back(Compare(frames[i].truth, scenes[i].kinds, *detector.GetAllMarkers(),
                               projection, image.size()));
  }
  return Summarise(outcomes, [](const MarkerOutcome&) { return true; });
}

class CalibratedCameraTest : public QuadThresholdGuard,
                             public ::testing::WithParamInterface<bool> {};

TEST_P(CalibratedCameraTest, CalibrationGivesTheUndistortedAccuracy) {
  const bool useSegments = GetParam();
  const render::Camera camera = Calibrated();
  const std::vector<AccuracyFrame> scenes = AccuracyFrames(camera, kFrames, kSeed);
  std::vector<render::Frame> frames;
  for (size_t i = 0; i < scenes.size(); ++i) {
    frames.push_back(render::RenderFrame(
        camera, render::ClutterBackground(camera.Size(), static_cast<std::uint32_t>(i % 4 + 1)),
        scenes[i].scene));
  }
  const char* path = useSegments ? "segments" : "approximation";
  for (bool refine : {false, true}) {
    SCOPED_TRACE(refine ? "refined" : "contour corners");
    const Figures without = Detect(frames, scenes, {false, refine, useSegments});
    const Figures with = Detect(frames, scenes, {true, refine, useSegments});
    std::printf("%s path, %s, without / with the calibration: found %.1f%% / %.1f%% of %d, "
                "corner RMS %.3f / %.3f px, rotation median %.2f / %.2f deg, position median "
                "%.2f%% / %.2f%%, more than 10 deg off %.1f%% / %.1f%%\n",
                path, refine ? "refined corners" : "contour corners", 100 * without.FoundShare(),
                100 * with.FoundShare(), with.markers, without.cornerRms, with.cornerRms,
                without.rotationMedian, with.rotationMedian, without.translationMedian,
                with.translationMedian, 100 * without.WrongShare(), 100 * with.WrongShare());
    EXPECT_GE(with.FoundShare(), kMinFound);
    EXPECT_LE(with.cornerRms, refine ? kMaxRefinedCornerRms : kMaxCornerRms);
    EXPECT_LE(with.rotationMedian, refine ? kMaxRefinedRotationMedian : kMaxRotationMedian);
    EXPECT_LE(with.translationMedian,
              refine ? kMaxRefinedTranslationMedian : kMaxTranslationMedian);
    EXPECT_LE(with.WrongShare(), kMaxWrongShare);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, CalibratedCameraTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Segments" : "Approx";
                         });

}  // namespace
}  // namespace pemko::test
