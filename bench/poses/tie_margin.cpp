// The tie margin of best-fit pose selection, measured: when a marker's two planar poses fit its
// corners within the margin of each other, the one whose z axis points up the image is taken.
// On the accuracy test's kind of scene (1280 x 720, photographs behind, 0, 1, 4 or 10 markers a
// frame, tilts of 0-45 degrees in every direction, any in-plane rotation), with markers of 25 to
// 280 px, both paths, clean and blurred and noisy, every found marker's pose is chosen again with
// each margin, as the detector chooses it (on the same corners refined on the grey frame, else on
// the traced outline), and compared with the truth.
#include <CLI/CLI.hpp>
#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "accuracy/accuracy_measure.h"
#include "accuracy/accuracy_scenes.h"
#include "marker/pose.h"
#include "marker/pose_selection.h"
#include "pemko.h"
#include "support/detector_access.h"

namespace pemko::bench {
namespace {

constexpr std::array<double, 4> kMargins{0, kEqualFitMargin, 0.05, 0.2};  // pixels, RMS
constexpr double kWrongDegrees = 10;
// Below this side (pixels) a marker's two poses often fit its corners alike, either way round.
constexpr double kLargeSide = 55;
constexpr std::uint32_t kSeed = 20240817;

// The accuracy test's cycle of frames of 10, 4, 1 and no markers, with smaller markers among
// them: 25 to 280 px.
const std::vector<test::FrameLayout> kLayouts{{5, 2, 25, 60},  {2, 2, 40, 160}, {5, 2, 25, 120},
                                              {1, 1, 60, 280}, {5, 2, 40, 120}, {2, 2, 25, 200},
                                              {5, 2, 25, 90},  {0, 0, 0, 0}};

struct Condition {
  const char* name;
  double blur;
  double noise;
};

constexpr Condition kConditions[] = {{"clean", 0, 0}, {"blurred 1.5 + noise 8", 1.5, 8}};

struct MarkerRecord {
  double side;        // pixels
  bool uprightTruth;  // the true pose's z axis points up the image
  bool onOutline;     // the pose on the refined corners missed the traced ones; the outline's used
  std::array<double, kMargins.size()> rotationDegrees;
};

struct Share {
  int wrong = 0;
  int count = 0;
  std::vector<double> errors;
  void Add(double degrees) {
    ++count;
    if (degrees > kWrongDegrees) ++wrong;
    errors.push_back(degrees);
  }
  double Percent() const { return count > 0 ? 100.0 * wrong / count : 0; }
  double Median() {
    if (errors.empty()) return 0;
    std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
    return errors[errors.size() / 2];
  }
};

std::vector<MarkerRecord> Measure(const std::vector<test::AccuracyFrame>& frames,
                                  const std::vector<cv::Mat>& photos,
                                  const render::Camera& camera, const Condition& condition,
                                  bool useSegments) {
  // The same quads twice: their traced corners, and the same corners refined on the grey frame
  // as the detector refines them for the pose.
  Detector detector;
  detector.SetResolutionAndFOV(camera.width, camera.height, camera.fov, 400, 10);
  Detector refining = detector;
  refining.SetCornerRefinement(true);
  const detail::DetectorInternals internals = detail::Internals(detector);
  const PoseCamera poseCamera(&internals.cameraMatrix, &internals.distortionCoeffs);
  std::vector<MarkerRecord> records;
  for (size_t i = 0; i < frames.size(); ++i) {
    const render::Frame frame =
        test::RenderAccuracyFrame(camera, frames[i], i, photos, condition.blur, condition.noise);
    cv::Mat image = frame.image.clone();
    IplImage header = cvIplImage(image);
    detector.DetectMarkers(&header, useSegments, false);
    refining.DetectMarkers(&header, useSegments, false);
    const std::vector<Marker>& traced = *detector.GetAllMarkers();
    const std::vector<Marker>& refined = *refining.GetAllMarkers();
    const std::vector<int> matches = test::MatchDetections(frame.truth, traced);
    const std::vector<int> refinedMatches = test::MatchDetections(frame.truth, refined);
    for (size_t t = 0; t < matches.size(); ++t) {
      if (matches[t] < 0 || refinedMatches[t] < 0) continue;
      const CvPoint2D32f* corners = traced[matches[t]].corners;
      const CvPoint2D32f* refinedCorners = refined[refinedMatches[t]].corners;
      const render::MarkerTruth& truth = frame.truth.markers[t];
      PoseChoice onRefined = BestFitPose(refinedCorners, poseCamera);
      FitTranslationsToCorners(corners, poseCamera, onRefined);
      MarkerRecord record{truth.sidePixels,
                          IsUpright(truth.pose.rvec, truth.pose.tvec, poseCamera),
                          !(onRefined.pose.rms <= kMaxRmsOnReportedCorners),
                          {}};
      for (size_t m = 0; m < kMargins.size(); ++m) {
        const PoseChoice choice =
            BestFitPoseOnRefinedCorners(corners, refinedCorners, false, poseCamera, kMargins[m]);
        record.rotationDegrees[m] = test::RotationErrorDegrees(choice.pose.rotation, truth.pose);
      }
      records.push_back(record);
    }
  }
  return records;
}

std::string Cell(Share share) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.2f %% · %.2f° of %d", share.Percent(), share.Median(),
                share.count);
  return text;
}

void PrintMargins(const char* path, const Condition& condition,
                  const std::vector<MarkerRecord>& records) {
  for (size_t m = 0; m < kMargins.size(); ++m) {
    Share large, all, upright, others;
    for (const MarkerRecord& r : records) {
      const double degrees = r.rotationDegrees[m];
      if (r.side >= kLargeSide) large.Add(degrees);
      all.Add(degrees);
      (r.uprightTruth ? upright : others).Add(degrees);
    }
    std::printf("| %s | %s | %.2f px | %s | %s | %s | %s |\n", path, condition.name, kMargins[m],
                Cell(large).c_str(), Cell(all).c_str(), Cell(upright).c_str(),
                Cell(others).c_str());
  }
}

// The library's own margin, by marker size.
void PrintSizes(const char* path, const Condition& condition,
                const std::vector<MarkerRecord>& records) {
  constexpr double kBands[] = {25, 40, 55, 80, 120, 1e9};
  constexpr size_t kLibraryMargin = 1;
  std::printf("| %s | %s |", path, condition.name);
  for (size_t b = 0; b + 1 < std::size(kBands); ++b) {
    Share band;
    for (const MarkerRecord& r : records) {
      if (r.side >= kBands[b] && r.side < kBands[b + 1])
        band.Add(r.rotationDegrees[kLibraryMargin]);
    }
    std::printf(" %s |", Cell(band).c_str());
  }
  std::printf("\n");
}

// How many markers take their rotation from the traced outline, by marker size.
void PrintOutlineShares(const char* path, const Condition& condition,
                        const std::vector<MarkerRecord>& records) {
  constexpr double kBands[] = {25, 40, 55, 80, 120, 1e9};
  std::printf("| %s | %s |", path, condition.name);
  for (size_t b = 0; b + 1 < std::size(kBands); ++b) {
    int onOutline = 0;
    int count = 0;
    for (const MarkerRecord& r : records) {
      if (r.side < kBands[b] || r.side >= kBands[b + 1]) continue;
      ++count;
      onOutline += r.onOutline;
    }
    std::printf(" %.1f %% of %d |", count > 0 ? 100.0 * onOutline / count : 0.0, count);
  }
  std::printf("\n");
}

}  // namespace
}  // namespace pemko::bench

int main(int argc, char** argv) {
  using namespace pemko;
  CLI::App app{"pemko-bench-tie-margin: how the tie margin of best-fit pose selection changes "
               "the poses, on rendered frames with exact truth"};
  int frameCount = 1024;
  const char* shared = std::getenv("PEMKO_SHARED_DATA");
  std::string backgrounds =
      shared ? (std::filesystem::path(shared) / "backgrounds").string() : std::string();
  app.add_option("--frames", frameCount, "frames per condition")->check(CLI::Range(8, 100000));
  app.add_option("--backgrounds", backgrounds,
                 "folder of background photographs (default $PEMKO_SHARED_DATA/backgrounds; "
                 "seeded clutter without)");
  CLI11_PARSE(app, argc, argv);
  cv::setNumThreads(1);

  const render::Camera camera{1280, 720, 0.86};
  const std::vector<test::AccuracyFrame> frames =
      test::AccuracyFrames(camera, frameCount, bench::kSeed, bench::kLayouts);
  const std::vector<cv::Mat> photos = test::Photographs(backgrounds, camera.Size());
  std::printf("%d frames of 1280 x 720 over %s, markers of 25-280 px; poses more than %.0f° off "
              "· rotation error median, of the markers found\n\n",
              frameCount,
              photos.empty() ? "seeded clutter"
                             : (std::to_string(photos.size()) + " photographs").c_str(),
              bench::kWrongDegrees);

  struct Run {
    const char* path;
    const bench::Condition* condition;
    std::vector<bench::MarkerRecord> records;
  };
  std::vector<Run> runs;
  for (const bench::Condition& condition : bench::kConditions) {
    for (const bool useSegments : {false, true}) {
      runs.push_back({useSegments ? "segments" : "approx", &condition,
                      bench::Measure(frames, photos, camera, condition, useSegments)});
    }
  }
  std::printf("| path | frames | margin | markers of 55 px and more | all markers | true pose "
              "upright | true pose not upright |\n|---|---|---:|---:|---:|---:|---:|\n");
  for (const Run& run : runs) bench::PrintMargins(run.path, *run.condition, run.records);
  std::printf("\nBy marker side, margin %.2f px:\n\n| path | frames | 25-40 px | 40-55 px | "
              "55-80 px | 80-120 px | 120 px and more |\n|---|---|---:|---:|---:|---:|---:|\n",
              kEqualFitMargin);
  for (const Run& run : runs) bench::PrintSizes(run.path, *run.condition, run.records);
  std::printf(
      "\nMarkers whose pose on the refined corners missed the traced ones by more than "
      "%.1f px RMS, so that the rotation comes from the traced outline:\n\n| path | "
      "frames | 25-40 px | 40-55 px | 55-80 px | 80-120 px | 120 px and more |\n"
      "|---|---|---:|---:|---:|---:|---:|\n",
      kMaxRmsOnReportedCorners);
  for (const Run& run : runs) bench::PrintOutlineShares(run.path, *run.condition, run.records);
  return 0;
}
