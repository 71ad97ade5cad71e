// Soak: the plug-in's process called 100,000 times, as a host would over a long session, on a
// marker-free video (a window panning across the background photographs) with rendered marker
// frames in between, the frame size changing every few thousand frames. Prints the resident
// memory every 1000 frames and fails when the last round of sizes needs more than the first.
#include <CLI/CLI.hpp>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "pemko.h"
#include "scenes/draw.h"
#include "scenes/frame_sets.h"
#include "scenes/panning_video.h"

namespace {

const cv::Size kSizes[] = {{640, 480}, {1280, 720}, {320, 240}, {960, 540}, {800, 600}};

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// The host layout: bottom row first, each byte a little-endian 32-bit value.
void ToHostLayout(const cv::Mat& bgr, std::vector<unsigned char>& host) {
  const std::size_t rowValues = 3 * static_cast<std::size_t>(bgr.cols);
  host.assign(4 * rowValues * bgr.rows, 0);
  for (int r = 0; r < bgr.rows; ++r) {
    const unsigned char* row = bgr.ptr<unsigned char>(bgr.rows - 1 - r);
    unsigned char* out = host.data() + 4 * rowValues * r;
    for (std::size_t i = 0; i < rowValues; ++i) out[4 * i] = row[i];
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"pemko-soak: a long run of the plug-in's process calls, its resident memory "
               "printed as it goes"};
  long frames = 100000;
  long sizeEvery = 5000;
  long renderedEvery = 10;
  double allowedGrowth = 8;
  app.add_option("--frames", frames, "process calls")->check(CLI::Range(1000L, 100000000L));
  app.add_option("--size-every", sizeEvery, "frames between size changes")
      ->check(CLI::Range(1000L, 100000000L));
  app.add_option("--rendered-every", renderedEvery, "every Nth frame is a rendered marker frame")
      ->check(CLI::Range(1L, 1000000L));
  app.add_option("--allowed-growth", allowedGrowth, "MB the last round of sizes may add")
      ->check(CLI::Range(0.0, 1e6));
  CLI11_PARSE(app, argc, argv);
  cv::setNumThreads(1);

  const std::vector<cv::Mat> photos = pemko::bench::LoadBackgrounds();
  std::printf("photographs %zu, sizes changing every %ld frames, a rendered frame every %ld\n",
              photos.size(), sizeEvery, renderedEvery);
  const long round = sizeEvery * static_cast<long>(std::size(kSizes));
  double firstRound = 0;
  double lastRound = 0;
  long markers = 0;       // records on rendered frames
  long videoMarkers = 0;  // records on the marker-free video
  std::vector<unsigned char> host;
  double out[160];
  // Everything the run shows is made first, so that the memory measured afterwards is the
  // library's and not the churn of this program's own images.
  std::vector<pemko::bench::PanningVideo> videos;
  for (const cv::Size& size : kSizes) {
    videos.emplace_back(photos, size);
    pemko::bench::BenchFrames(size, 4);
  }
  for (long start = 0; start < frames; start += sizeEvery) {
    const std::size_t sizeIndex = static_cast<std::size_t>(start / sizeEvery) % std::size(kSizes);
    const cv::Size size = kSizes[sizeIndex];
    const pemko::bench::PanningVideo& video = videos[sizeIndex];
    const pemko::bench::FrameSet& rendered = pemko::bench::BenchFrames(size, 4);
    init(size.width, size.height);
    for (long f = start; f < std::min(frames, start + sizeEvery); ++f) {
      const bool withMarkers = (f + 1) % renderedEvery == 0;
      ToHostLayout(withMarkers ? rendered.frames[(f / renderedEvery) % rendered.frames.size()]
                               : video.Frame(f),
                   host);
      process(host.data(), out);
      long records = 0;
      for (int k = 0; k < 10; ++k) records += out[16 * k + 15] != 0 || out[16 * k] != 0;
      (withMarkers ? markers : videoMarkers) += records;
      if ((f + 1) % 1000 != 0) continue;
      const double rss = ResidentMegabytes();
      std::printf("frame %ld  %dx%d  resident %.1f MB  markers on rendered frames %ld, on the "
                  "video %ld\n",
                  f + 1, size.width, size.height, rss, markers, videoMarkers);
      std::fflush(stdout);
      if (f < round) firstRound = std::max(firstRound, rss);
      if (f >= frames - round) lastRound = std::max(lastRound, rss);
    }
  }
  std::printf("largest resident memory: first round of sizes %.1f MB, last round %.1f MB\n",
              firstRound, lastRound);
  if (frames >= 2 * round && lastRound > firstRound + allowedGrowth) {
    std::printf("resident memory grew by %.1f MB\n", lastRound - firstRound);
    return 1;
  }
  return 0;
}
