// Stray records on marker-free video: a window panning across the background photographs, with
// a rendered frame of 4 pemko markers every tenth frame (as in pemko-soak), the frame size changing
// every few thousand frames. Every detector sees the same marker-free frames; those that track
// also see the rendered frames in between, so that a marker can be carried into the video. Counts
// every record on a marker-free frame.
#include <CLI/CLI.hpp>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "compare/detectors.h"
#include "scenes/draw.h"
#include "scenes/frame_sets.h"
#include "scenes/panning_video.h"

namespace {

using pemko::bench::DetectorRun;

const cv::Size kSizes[] = {{640, 480}, {1280, 720}, {320, 240}, {960, 540}, {800, 600}};

// The detectors whose records can differ: poses and the upright-jitter rule change no record.
bool Counted(const DetectorRun& run) {
  return !run.floor && run.name.find("+ pose") == std::string::npos &&
         run.name.find("upright jitter") == std::string::npos;
}

struct Tally {
  std::string name;
  long frames = 0;            // marker-free frames seen
  long records = 0;           // records on them
  long framesWithRecord = 0;  // of them, frames with at least one record
  std::vector<long> bySize = std::vector<long>(std::size(kSizes), 0);
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"pemko-strays: records on marker-free photograph video, pemko (detection and "
               "tracking, both paths) beside ArUco and AprilTag on the same frames"};
  long frames = 25000;  // one round of the five sizes, as pemko-soak runs them
  long sizeEvery = 5000;
  long renderedEvery = 10;
  app.add_option("--frames", frames, "frames in all, rendered ones included")
      ->check(CLI::Range(10L, 100000000L));
  app.add_option("--size-every", sizeEvery, "frames between size changes")
      ->check(CLI::Range(10L, 100000000L));
  app.add_option("--rendered-every", renderedEvery, "every Nth frame is a rendered marker frame")
      ->check(CLI::Range(2L, 1000000L));
  CLI11_PARSE(app, argc, argv);
  cv::setNumThreads(1);

  const std::vector<cv::Mat> photos = pemko::bench::LoadBackgrounds();
  std::printf("photographs %zu, sizes changing every %ld frames, a rendered frame every %ld\n",
              photos.size(), sizeEvery, renderedEvery);
  std::vector<Tally> tallies;
  pemko::bench::Detections out;
  for (long start = 0; start < frames; start += sizeEvery) {
    const std::size_t sizeIndex = static_cast<std::size_t>(start / sizeEvery) % std::size(kSizes);
    const cv::Size size = kSizes[sizeIndex];
    const pemko::bench::PanningVideo video(photos, size);
    const pemko::bench::FrameSet& rendered = pemko::bench::BenchFrames(size, 4);
    std::vector<DetectorRun> runs = pemko::bench::ComparisonDetectors(size);
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [](const DetectorRun& run) { return !Counted(run); }),
               runs.end());
    if (tallies.empty()) {
      for (const DetectorRun& run : runs) tallies.push_back({run.name});
    }
    for (long f = start; f < std::min(frames, start + sizeEvery); ++f) {
      const bool withMarkers = (f + 1) % renderedEvery == 0;
      const cv::Mat frame = withMarkers
                                ? rendered.frames[(f / renderedEvery) % rendered.frames.size()]
                                : video.Frame(f).clone();
      for (std::size_t d = 0; d < runs.size(); ++d) {
        if (withMarkers && !runs[d].tracking) continue;
        out.clear();
        runs[d].detect(frame, out);
        if (withMarkers) continue;
        Tally& tally = tallies[d];
        ++tally.frames;
        tally.records += static_cast<long>(out.size());
        tally.framesWithRecord += !out.empty();
        tally.bySize[sizeIndex] += static_cast<long>(out.size());
      }
    }
    std::fprintf(stderr, "frame %ld\n", std::min(frames, start + sizeEvery));
  }

  std::printf("\n| detector | marker-free frames | records | frames with a record |");
  for (const cv::Size& size : kSizes) std::printf(" %dx%d |", size.width, size.height);
  std::printf("\n|---|---:|---:|---:|");
  for (std::size_t s = 0; s < std::size(kSizes); ++s) std::printf("---:|");
  std::printf("\n");
  for (const Tally& tally : tallies) {
    std::printf("| %s | %ld | %ld | %ld |", tally.name.c_str(), tally.frames, tally.records,
                tally.framesWithRecord);
    for (long n : tally.bySize) std::printf(" %ld |", n);
    std::printf("\n");
  }
  return 0;
}
