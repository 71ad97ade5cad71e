// How well the detector does on rendered 1280 x 720 frames with exact truth: the fraction of
// markers found, the corner error and the pose error, on both paths, for clean frames and for
// blurred noisy ones. The figures are printed; the bounds sit a margin above the figures
// measured over several seeds (README.md quotes them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "accuracy/accuracy_measure.h"
#include "accuracy/accuracy_scenes.h"
#include "pemko.h"
#include "render/background.h"
#include "render/frame.h"

namespace pemko::test {
namespace {

// 48 frames hold 288 markers; the sanitized build, many times slower, looks at the first 144.
#if defined(PEMKO_SANITIZED_BUILD)
constexpr int kFrames = 24;
#else
constexpr int kFrames = 48;
#endif
constexpr std::uint32_t kSeed = 20240601;

// The same bounds hold for both paths and both conditions. Measured over seeds 1-4 and kSeed
// (worst case in brackets): every marker found, no strays, corner RMS 0.61-0.72 px (nearly all
// of it a bias of 0.6-0.67 px towards the marker's centre).
constexpr double kMinFound = 0.97;
constexpr double kMinFoundInFamily = 0.95;
constexpr double kMaxStrayFraction = 0.01;
constexpr double kMaxCornerRms = 0.85;
// Tilted back [rotation median 0.33 deg, 90% 1.18 deg; translation median 0.94%, 90% 1.49%;
// flipped 3.1%: small markers low in the frame tilted back by 10-17 degrees].
constexpr double kBackRotationMedian = 0.6;
constexpr double kBackRotationP90 = 2.0;
constexpr double kBackTranslationMedian = 1.5;
constexpr double kBackTranslationP90 = 2.5;
constexpr double kBackFlipped = 0.06;
// Facing: the upright rule picks the mirror pose for about four in ten [rotation median 3.9 deg;
// translation median 1.09%, 90% 3.22%; flipped 41.7%].
constexpr double kFacingRotationMedian = 8;
constexpr double kFacingTranslationMedian = 1.5;
constexpr double kFacingTranslationP90 = 5;
constexpr double kFacingFlipped = 0.5;
// Any tilt [translation median 1.08%, 90% 4.05%]; its rotations flip whenever the marker leans
// forwards and are not bounded.
constexpr double kAnyTranslationMedian = 1.5;
constexpr double kAnyTranslationP90 = 6;

struct Condition {
  std::string name;
  double blur;
  double noise;
};

void PrintTo(const Condition& c, std::ostream* os) { *os << c.name; }

void Print(const Condition& condition, const char* path, const Figures& f) {
  std::printf("%s, %s path: %d markers, found %.1f%% (tilted back %.1f%%, facing %.1f%%, "
              "any tilt %.1f%%), corner RMS %.3f px (%.3f px inwards on average), %d strays\n",
              condition.name.c_str(), path, f.markers, 100 * f.found, 100 * f.foundIn[0],
              100 * f.foundIn[1], 100 * f.foundIn[2], f.cornerRms, f.cornerInward, f.strays);
  for (int k = 0; k < kPoseFamilies; ++k) {
    const PoseFigures& p = f.pose[k];
    std::printf("  %-11s (%3d): rotation median %.2f deg, 90%% %.2f deg; translation median "
                "%.2f%%, 90%% %.2f%%; flipped %.1f%% (median %.1f deg; others 90%% %.2f deg)\n",
                FamilyName(static_cast<PoseFamily>(k)).c_str(), p.count, p.rotationMedian,
                p.rotationP90, p.translationMedian, p.translationP90, 100 * p.flipped,
                p.flippedRotationMedian, p.unflippedRotationP90);
  }
}

void ExpectWithinBounds(const Figures& f) {
  EXPECT_GE(f.found, kMinFound);
  for (int k = 0; k < kPoseFamilies; ++k) {
    SCOPED_TRACE(FamilyName(static_cast<PoseFamily>(k)));
    EXPECT_GE(f.foundIn[k], kMinFoundInFamily);
  }
  EXPECT_LE(f.strays, kMaxStrayFraction * f.markers);
  EXPECT_LE(f.cornerRms, kMaxCornerRms);

  const PoseFigures& back = f.pose[static_cast<int>(PoseFamily::TiltedBack)];
  EXPECT_LE(back.rotationMedian, kBackRotationMedian);
  EXPECT_LE(back.rotationP90, kBackRotationP90);
  EXPECT_LE(back.translationMedian, kBackTranslationMedian);
  EXPECT_LE(back.translationP90, kBackTranslationP90);
  EXPECT_LE(back.flipped, kBackFlipped);

  const PoseFigures& facing = f.pose[static_cast<int>(PoseFamily::Facing)];
  EXPECT_LE(facing.rotationMedian, kFacingRotationMedian);
  EXPECT_LE(facing.translationMedian, kFacingTranslationMedian);
  EXPECT_LE(facing.translationP90, kFacingTranslationP90);
  EXPECT_LE(facing.flipped, kFacingFlipped);

  const PoseFigures& any = f.pose[static_cast<int>(PoseFamily::AnyTilt)];
  EXPECT_LE(any.translationMedian, kAnyTranslationMedian);
  EXPECT_LE(any.translationP90, kAnyTranslationP90);
}

class AccuracyTest : public ::testing::TestWithParam<Condition> {};

TEST_P(AccuracyTest, FiguresWithinTheirBounds) {
  const Condition& condition = GetParam();
  const render::Camera camera{1280, 720, 0.86};
  const std::vector<AccuracyFrame> frames = AccuracyFrames(camera, kFrames, kSeed);
  Detector detector;
  detector.SetResolutionAndFOV(1280, 720, 0.86, 400, 10);

  std::vector<FrameOutcome> outcomes[2];  // approximation, segments
  double minSide = 1e9, maxSide = 0, maxTilt = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    render::Degradations degradations;
    degradations.blurSigma = condition.blur;
    degradations.noiseSigma = condition.noise;
    degradations.noiseSeed = i + 1;
    const cv::Mat background =
        render::ClutterBackground(camera.Size(), static_cast<std::uint32_t>(i % 4 + 1));
    const render::Frame frame =
        render::RenderFrame(camera, background, frames[i].scene, {}, degradations);
    for (const render::MarkerTruth& truth : frame.truth.markers) {
      minSide = std::min(minSide, truth.sidePixels);
      maxSide = std::max(maxSide, truth.sidePixels);
      maxTilt = std::max(maxTilt, truth.tiltDegrees);
    }
    for (int segments = 0; segments < 2; ++segments) {
      cv::Mat image = frame.image.clone();
      IplImage header = cvIplImage(image);
      detector.DetectMarkers(&header, segments == 1, false);
      outcomes[segments].push_back(
          Compare(frame.truth, frames[i].families, *detector.GetAllMarkers()));
    }
  }

  std::printf("%s: %zu frames, sides %.0f-%.0f px, tilts up to %.0f deg\n",
              condition.name.c_str(), frames.size(), minSide, maxSide, maxTilt);
  const char* paths[2] = {"approximation", "segments"};
  for (int segments = 0; segments < 2; ++segments) {
    SCOPED_TRACE(paths[segments]);
    const Figures figures = Summarise(outcomes[segments]);
    Print(condition, paths[segments], figures);
    ExpectWithinBounds(figures);
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, AccuracyTest,
                         ::testing::Values(Condition{"Clean", 0, 0},
                                           Condition{"BlurAndNoise", 1.0, 5}),
                         [](const ::testing::TestParamInfo<Condition>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace pemko::test
