// Whole detections on the frames built to trouble the detector (tests/support/adversarial_frames.h):
// hundreds of marker-like squares, squares across the border or larger than the frame,
// degenerate quads, one-pixel checkerboards, uniform and one-pixel frames, frames a few pixels
// wide. The tests check that each finishes and finds nothing; this times them, on both paths.
#include <benchmark/benchmark.h>

#include <opencv2/core/core_c.h>
#include <opencv2/core/utility.hpp>

#include <string>

#include "pemko.h"
#include "support/adversarial_frames.h"

namespace {

void Detect(benchmark::State& state, const pemko::test::AdversarialFrame& frame, bool useSegments) {
  cv::Mat image = frame.make();
  IplImage header = cvIplImage(image);
  pemko::Detector detector;
  detector.SetResolutionAndFOV(image.cols, image.rows, 0.86, 400, 10);
  for (auto _ : state) detector.DetectMarkers(&header, useSegments, false);
  state.counters["pixels"] = static_cast<double>(image.total());
  state.counters["markers"] = detector.GetCountOfMarkersFound();
}

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  for (const pemko::test::AdversarialFrame& frame : pemko::test::AdversarialFrames()) {
    for (bool useSegments : {false, true}) {
      const std::string name =
          "adversarial/" + frame.name + (useSegments ? "/segments" : "/approximation");
      benchmark::RegisterBenchmark(name.c_str(), [frame, useSegments](benchmark::State& state) {
        Detect(state, frame, useSegments);
      })->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
