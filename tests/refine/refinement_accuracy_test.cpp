// Corner refinement on rendered 1280 x 720 frames with exact truth: the corner error and the
// pose error with refinement off and on, both paths, scenario by scenario. The figures are
// printed; the bounds are the goals set for refinement on, which the measured figures meet
// with a wide margin (README.md quotes them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "accuracy/accuracy_measure.h"
#include "pemko.h"
#include "refine/refinement_scenarios.h"

namespace pemko::test {
namespace {

// 64 frames hold 392 markers (432 small ones a frame of those); the sanitized build, many times
// slower, looks at the first 16.
#if defined(PEMKO_SANITIZED_BUILD)
constexpr int kFrames = 16;
#else
constexpr int kFrames = 64;
#endif
constexpr int kSmallMarkerFrames = 6;
constexpr double kZNear = 1;
constexpr double kZFar = 10000;

struct Case {
  Scenario scenario;
  bool approximationFinds;  // whether the approximation path can find these markers at all
  double minFound;          // fraction of the markers
  double maxCornerRms;      // pixels, refinement on, every path that finds the markers
  double maxCornerBias;     // pixels, mean distance inwards, either sign
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.scenario.name; }

// Mean of |t| / |t_true| - 1 over the found markers, per cent: how much nearer (negative) or
// farther (positive) the markers are placed than they are. A true marker is taken to be the
// detected one of its id with the nearest corners, within a quarter of its side.
double DistanceBiasPercent(const std::vector<ScenarioFrame>& frames,
                           const std::vector<std::vector<Marker>>& detected) {
  double sum = 0;
  int count = 0;
  for (size_t f = 0; f < frames.size(); ++f) {
    for (const render::MarkerTruth& truth : frames[f].truth.markers) {
      const Marker* best = nullptr;
      double bestDistance = truth.sidePixels / 4;
      for (const Marker& marker : detected[f]) {
        if (marker.id != truth.id) continue;
        double distance = 0;
        for (int k = 0; k < 4; ++k) {
          distance += std::hypot(marker.corners[k].x - truth.corners[k].x,
                                 marker.corners[k].y - truth.corners[k].y) / 4;
        }
        if (distance < bestDistance) {
          bestDistance = distance;
          best = &marker;
        }
      }
      if (best == nullptr) continue;
      const float* t = best->translationVector->data.fl;
      sum += std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]) / cv::norm(truth.pose.tvec) - 1;
      ++count;
    }
  }
  return count > 0 ? 100 * sum / count : 0;
}

struct PathFigures {
  Figures figures;
  double distanceBias = 0;  // per cent
  int strays = 0;
  // A large marker whose frame the threshold leaves hollow can be found at its inner outline
  // alone when a hidden corner breaks the outer one: its corners then lie a border's width
  // inside. Markers with corners that far off are counted apart, and the corner RMS is given
  // without them too.
  int misplaced = 0;
  double outlineCornerRms = 0;     // pixels, over the markers found at their outline
  double outlineCornerInward = 0;  // pixels, mean over the same corners
};

// Markers whose corners lie farther than this from the true ones, RMS, were found at another
// outline than the marker's.
constexpr double kMisplacedRms = 5;

void CountMisplaced(const std::vector<FrameOutcome>& outcomes, PathFigures& figures) {
  double squared = 0;
  double inward = 0;
  int placed = 0;
  for (const FrameOutcome& frame : outcomes) {
    for (const MarkerOutcome& m : frame.markers) {
      if (!m.found) continue;
      if (std::sqrt(m.cornerSquaredSum / 4) > kMisplacedRms) {
        ++figures.misplaced;
        continue;
      }
      squared += m.cornerSquaredSum;
      inward += m.cornerInwardSum;
      ++placed;
    }
  }
  if (placed == 0) return;
  figures.outlineCornerRms = std::sqrt(squared / (4.0 * placed));
  figures.outlineCornerInward = inward / (4.0 * placed);
}

PathFigures Measure(const std::vector<ScenarioFrame>& frames, bool useSegments, bool refine,
            const Scenario& scenario) {
  Detector detector;
  // Small markers need the smaller quad limits that their size calls for.
  if (scenario.smallMarkers) {
    detector.SetResolutionAndFOV(1280, 720, 0.86, 100, 5);
  } else {
    detector.SetResolutionAndFOV(1280, 720, 0.86, 400, 10);
  }
  detector.SetCornerRefinement(refine);
  double projection[16];
  detector.GetPixelCentredProjection(projection, kZNear, kZFar);
  std::vector<FrameOutcome> outcomes;
  std::vector<std::vector<Marker>> detected;
  for (const ScenarioFrame& frame : frames) {
    cv::Mat image = frame.image.clone();
    IplImage header = cvIplImage(image);
    detector.DetectMarkers(&header, useSegments, false);
    outcomes.push_back(Compare(frame.truth, frame.kinds, *detector.GetAllMarkers(), projection,
                               image.size()));
    detected.push_back(*detector.GetAllMarkers());
  }
  PathFigures figures{Summarise(outcomes, [](const MarkerOutcome&) { return true; }),
                      DistanceBiasPercent(frames, detected), Strays(outcomes)};
  CountMisplaced(outcomes, figures);
  return figures;
}

void Print(const std::string& scenario, const char* path, const PathFigures& off, const PathFigures& on) {
  std::printf("%-13s %-13s off / on: found %5.1f%% of %d, corner RMS %.3f / %.3f px (inwards "
              "%+.3f / %+.3f px), distance bias %+.2f%% / %+.2f%%, position median %.2f%% / "
              "%.2f%%\n",
              scenario.c_str(), path, 100 * on.figures.FoundShare(), on.figures.markers,
              off.figures.cornerRms, on.figures.cornerRms, off.figures.cornerInward,
              on.figures.cornerInward, off.distanceBias, on.distanceBias,
              off.figures.translationMedian, on.figures.translationMedian);
  if (off.misplaced + on.misplaced > 0) {
    std::printf("    %d / %d markers with corners more than %.0f px off; without them corner RMS "
                "%.3f / %.3f px (inwards %+.3f / %+.3f px)\n",
                off.misplaced, on.misplaced, kMisplacedRms, off.outlineCornerRms,
                on.outlineCornerRms, off.outlineCornerInward, on.outlineCornerInward);
  }
  const Figures& f = on.figures;
  std::printf("    refined: rotation median %.2f deg, 90%% %.2f deg; %.1f%% more than 10 deg off "
              "(median %.0f deg); drawn square off corners median %.2f px, worst %.2f px\n",
              f.rotationMedian, f.rotationP90, 100 * f.WrongShare(), f.wrongPoseMedian,
              f.drawnMedian, f.drawnWorst);
}

class RefinementAccuracyTest : public ::testing::TestWithParam<Case> {};

TEST_P(RefinementAccuracyTest, RefinedCornersWithinTheirBounds) {
  const Case& c = GetParam();
  const render::Camera camera{1280, 720, 0.86};
  const std::vector<ScenarioFrame> frames = RenderScenario(
      camera, c.scenario, c.scenario.smallMarkers ? kSmallMarkerFrames : kFrames);
  std::printf("%s: %zu frames over %s\n", c.scenario.name.c_str(), frames.size(),
              BackgroundName().c_str());
  const char* paths[2] = {"approximation", "segments"};
  for (int segments = 0; segments < 2; ++segments) {
    if (segments == 0 && !c.approximationFinds) continue;
    SCOPED_TRACE(paths[segments]);
    const PathFigures off = Measure(frames, segments == 1, false, c.scenario);
    const PathFigures on = Measure(frames, segments == 1, true, c.scenario);
    Print(c.scenario.name, paths[segments], off, on);
    // Refinement moves corners; it never loses or adds a marker.
    EXPECT_EQ(on.figures.found, off.figures.found);
    EXPECT_EQ(on.strays, off.strays);
    EXPECT_LE(on.misplaced, off.misplaced);
    EXPECT_GT(on.figures.FoundShare(), c.minFound);
    EXPECT_LE(on.outlineCornerRms, c.maxCornerRms);
    EXPECT_LE(std::fabs(on.outlineCornerInward), c.maxCornerBias);
  }
}

const Case kCases[] = {
    {{"Clean"}, true, 0.97, 0.10, 0.05},
    {{"Noise8", Degradation::Noise8}, true, 0.97, 0.15, 0.05},
    {{"Blur15", Degradation::Blur15}, true, 0.97, 0.20, 0.05},
    {{"Jpeg25to60", Degradation::Jpeg}, true, 0.97, 0.15, 0.05},
    {{"Defocus", Degradation::Defocus}, true, 0.97, 0.15, 0.05},
    {{"LowLight", Degradation::LowLight}, true, 0.97, 0.15, 0.05},
    {{"SmallMarkers", Degradation::None, Cover::None, true}, true, 0.97, 0.30, 0.05},
    {{"EdgeHidden", Degradation::None, Cover::EdgeHidden}, false, 0.94, 0.5, 0.05},
    // The segment path finds about seven in ten of these markers.
    {{"CornerHidden", Degradation::None, Cover::CornerHidden}, false, 0.6, 1.0, 0.1},
    {{"Highlight", Degradation::None, Cover::Highlight}, true, 0.9, 0.3, 0.05},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, RefinementAccuracyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.scenario.name;
                         });

}  // namespace
}  // namespace pemko::test
