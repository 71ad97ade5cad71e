// Whole detections through the shared library: DetectMarkers on both paths and
// DetectTrackMarkers, with and without corner refinement, on clean rendered frames of three sizes
// with 1, 4 and 10 markers, next to the floor (grey conversion, adaptive threshold, contours) on
// the same frames; MarkerDetector with its defaults; and the pose step alone, per marker, with
// either pose selection.
#include <benchmark/benchmark.h>

#include <opencv2/core/core_c.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <array>
#include <string>
#include <vector>

#include "pemko.h"
#include "pemko/detector.hpp"
#include "scenes/frame_sets.h"
#include "scoring/scoring.h"

namespace {

using namespace pemko::bench;

const cv::Size kSizes[] = {{640, 480}, {1280, 720}, {1920, 1080}};
const int kMarkerCounts[] = {1, 4, 10};

// The settings of one DetectBenchmark run. The last flag has a default, so rows of the table that
// leave it out get false.
struct Mode {
  const char* name;
  bool useSegments;
  bool tracking;
  bool refine;
  bool parallelBinarisation = false;
};
// The last two binarise on OpenCV's thread pool, the detector's option; all others run on the
// calling thread alone.
const Mode kModes[] = {{"DetectMarkers/approx", false, false, false},
                       {"DetectMarkers/approx/refined", false, false, true},
                       {"DetectMarkers/segments", true, false, false},
                       {"DetectMarkers/segments/refined", true, false, true},
                       {"DetectTrackMarkers/approx", false, true, false},
                       {"DetectTrackMarkers/approx/refined", false, true, true},
                       {"DetectTrackMarkers/segments", true, true, false},
                       {"DetectTrackMarkers/segments/refined", true, true, true},
                       {"DetectMarkers/approx/parallel-binarisation", false, false, false, true},
                       {"DetectTrackMarkers/approx/parallel-binarisation", false, true, false,
                        true}};

// Copies the detector's current markers into the scoring type, keeping their corner order. Call it
// before the next detection on the same detector.
Detections Found(const pemko::Detector& detector) {
  Detections found;
  for (const pemko::Marker& m : *detector.GetAllMarkers()) {
    Detection d{m.id, {}};
    for (int k = 0; k < 4; ++k) d.corners[k] = {m.corners[k].x, m.corners[k].y};
    found.push_back(d);
  }
  return found;
}

// Both the scored walk and the timed loop go through here, so the calls that are scored are the
// same as those that are timed.
void Detect(pemko::Detector& detector, IplImage& frame, const Mode& mode) {
  if (mode.tracking)
    detector.DetectTrackMarkers(&frame, mode.useSegments, 0.03, 0.2, false);
  else
    detector.DetectMarkers(&frame, mode.useSegments, false);
}

// Scores the detector on the frames before timing it and gives up if it does badly, so that no
// time is reported for a detector that misses its markers. The library may call this function
// several times with growing iteration counts; each call builds a new detector and repeats the
// scoring.
void DetectBenchmark(benchmark::State& state, cv::Size size, int markers, Mode mode) {
  const FrameSet& set = BenchFrames(size, markers);
  // The headers share the pixels of the set's frames, and making them here keeps that work out of
  // the timed loop.
  std::vector<IplImage> frames;
  for (const cv::Mat& f : set.frames) frames.push_back(cvIplImage(f));
  pemko::Detector detector;
  detector.SetResolutionAndFOV(size.width, size.height, 0.86, 400, 10);
  detector.SetCornerRefinement(mode.refine);
  detector.SetParallelBinarisation(mode.parallelBinarisation);

  // One walk forth and back over the frames, scored, before anything is timed.
  const size_t n = frames.size();
  Score score;
  // Declared outside the loop because the timed loop goes on counting from where the scored walk
  // ends. Tracking then continues from the frame it saw last instead of jumping.
  size_t step = 0;
  // With 5 frames this makes 8 steps. The set needs at least two frames, as a single one gives no
  // step and leaves nothing scored.
  for (; step < 2 * (n - 1); ++step) {
    const size_t f = ForthAndBack(step, n);
    Detect(detector, frames[f], mode);
    score += ScoreFrame(set.truth[f], Found(detector), true);
  }
  // 35 of 40 markers found is 87.5 % and stops the benchmark, and so does a single wrong id.
  if (score.DetectionRate() < 0.9 || score.wrongIds > 0) {
    const std::string why = "found " + std::to_string(score.found) + " of " +
                            std::to_string(score.markers) + " markers, " +
                            std::to_string(score.wrongIds) + " wrong ids";
    state.SkipWithError(why.c_str());
    return;
  }

  for (auto _ : state) {
    Detect(detector, frames[ForthAndBack(step++, n)], mode);
    benchmark::DoNotOptimize(detector.GetCountOfMarkersFound());
  }
  // Both counters describe the untimed walk; the timed detections aren't scored.
  state.counters["found_%"] = 100 * score.DetectionRate();
  state.counters["corner_rms_px"] = score.CornerRms();
}

// MarkerDetector with its defaults (approximation path, corners refined, the smallest marker 10
// pixels at every size), for the cost of its frame and value handling beside DetectMarkers'.
void MarkerDetectorBenchmark(benchmark::State& state, cv::Size size, int markers) {
  const FrameSet& set = BenchFrames(size, markers);
  pemko::MarkerDetector detector;
  const size_t n = set.frames.size();
  Score score;
  // Scores each frame once in order, where DetectBenchmark walks forth and back, so the timed loop
  // below starts again at step 0.
  for (size_t f = 0; f < n; ++f) {
    Detections found;
    for (const pemko::Detection& d : detector.detect(set.frames[f])) {
      Detection scored{d.id, {}};
      for (int k = 0; k < 4; ++k) scored.corners[k] = {d.corners[k].x, d.corners[k].y};
      found.push_back(scored);
    }
    score += ScoreFrame(set.truth[f], found, true);
  }
  if (score.DetectionRate() < 0.9 || score.wrongIds > 0) {
    state.SkipWithError("MarkerDetector misses markers or reads wrong ids");
    return;
  }
  size_t step = 0;
  for (auto _ : state) {
    // Using the size of the result keeps the compiler from dropping the call.
    benchmark::DoNotOptimize(detector.detect(set.frames[ForthAndBack(step++, n)]).size());
  }
  state.counters["found_%"] = 100 * score.DetectionRate();
  state.counters["corner_rms_px"] = score.CornerRms();
}

// Times the three image operations named at the top with plain OpenCV calls and no marker logic,
// as a baseline for the detectors on the same frames.
void FloorBenchmark(benchmark::State& state, cv::Size size, int markers) {
  const FrameSet& set = BenchFrames(size, markers);
  // Allocated once before the loop, so the iterations time the image operations and not the
  // buffers.
  cv::Mat greyImage(size, CV_8UC1), binaryImage(size, CV_8UC1);
  CvMat grey = cvMat(greyImage), binary = cvMat(binaryImage);
  CvMemStorage* storage = cvCreateMemStorage(0);
  size_t step = 0;
  int contours = 0;
  for (auto _ : state) {
    IplImage frame = cvIplImage(set.frames[ForthAndBack(step++, set.frames.size())]);
    cvCvtColor(&frame, &grey, CV_BGR2GRAY);
    // A pixel becomes 255 unless it is brighter than the mean of its 31 x 31 neighbourhood minus
    // 5. With a mean of 120 the limit is 115: 110 turns white and 118 black, so dark shapes are
    // what the contours follow.
    cvAdaptiveThreshold(&grey, &binary, 255, CV_ADAPTIVE_THRESH_MEAN_C, CV_THRESH_BINARY_INV, 31,
                        5);
    CvSeq* first = nullptr;
    // May overwrite the binary image, which does no harm because the threshold fills it anew in
    // each iteration.
    contours = cvFindContours(&binary, storage, &first, sizeof(CvContour), CV_RETR_LIST,
                              CV_CHAIN_APPROX_NONE, cvPoint(0, 0));
    // Keeps the storage's blocks for reuse instead of freeing them, so memory doesn't pile up over
    // the iterations. The contours are invalid from here on; only their number is kept.
    cvClearMemStorage(storage);
  }
  cvReleaseMemStorage(&storage);
  // The number from the last frame timed, not a mean over the frames.
  state.counters["contours"] = contours;
}

// The pose step alone: one marker construction (which solves its pose) per iteration, round the
// corners of the markers detected in the frames.
void PoseStepBenchmark(benchmark::State& state, pemko::PoseSelection selection) {
  const cv::Size size(1280, 720);
  const FrameSet& set = BenchFrames(size, 10);
  pemko::Detector detector;
  detector.SetResolutionAndFOV(size.width, size.height, 0.86, 400, 10);
  // Copied out of the detector, which is used again for each following frame.
  std::vector<std::array<CvPoint2D32f, 4>> corners;
  for (const cv::Mat& f : set.frames) {
    IplImage frame = cvIplImage(f);
    detector.DetectMarkers(&frame, false, false);
    for (const pemko::Marker& m : *detector.GetAllMarkers())
      corners.push_back({m.corners[0], m.corners[1], m.corners[2], m.corners[3]});
  }
  // Without corners the modulo below would divide by zero.
  if (corners.empty()) {
    state.SkipWithError("no markers found");
    return;
  }
  size_t i = 0;
  for (auto _ : state) {
    // Takes the corners in turn, so the reported time averages over the markers and their
    // different poses. The camera comes from the detector that found them.
    const pemko::Marker marker(0, corners[i++ % corners.size()].data(),
                               detector.GetCameraMatrix(), detector.GetDistortionCoeffs(),
                               selection);
    // Reading a result of the solved pose keeps the construction from being optimised away.
    benchmark::DoNotOptimize(marker.reprojectionError);
  }
  state.counters["markers"] = static_cast<double>(corners.size());
}

// Gives names such as "640x480/1marker" and "1280x720/4markers", which a benchmark filter can
// select by.
std::string SizeName(cv::Size size, int markers) {
  return std::to_string(size.width) + "x" + std::to_string(size.height) + "/" +
         std::to_string(markers) + (markers == 1 ? "marker" : "markers");
}

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  // Nine pairs of size and count, each with the floor, ten modes and MarkerDetector, make 108
  // benchmarks; the two pose steps bring them to 110.
  for (const cv::Size& size : kSizes)
    for (int markers : kMarkerCounts) {
      // The arguments after the function are stored and passed to it behind the state. The name is
      // copied, so the temporary string may go.
      benchmark::RegisterBenchmark(("Floor/" + SizeName(size, markers)).c_str(), FloorBenchmark,
                                   size, markers)
          ->Unit(benchmark::kMillisecond);
      for (const Mode& mode : kModes)
        benchmark::RegisterBenchmark((std::string(mode.name) + "/" + SizeName(size, markers)).c_str(),
                                     DetectBenchmark, size, markers, mode)
            ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("MarkerDetector/defaults/" + SizeName(size, markers)).c_str(),
                                   MarkerDetectorBenchmark, size, markers)
          ->Unit(benchmark::kMillisecond);
    }
  benchmark::RegisterBenchmark("PoseStep/BestFit", PoseStepBenchmark, pemko::POSE_BEST_FIT)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("PoseStep/UprightJitter", PoseStepBenchmark,
                               pemko::POSE_UPRIGHT_JITTER)
      ->Unit(benchmark::kMicrosecond);
  // Takes the library's own flags out of argv, so it has to come before the check, which ends the
  // program on whatever is left.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
