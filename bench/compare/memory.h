// Memory of a long run: resident memory over 1000 frames at 1280 x 720 and heap allocations
// per frame once the detector has settled. Each detector runs in a fresh child process so that
// no other detector's memory is counted.
#ifndef PEMKO_BENCH_COMPARE_MEMORY_H
#define PEMKO_BENCH_COMPARE_MEMORY_H

#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace pemko::bench {

struct MemoryFigures {
  double baselineMb = 0;  // resident before the detector exists (mostly the frames)
  double peakMb = 0;      // peak resident during the run
  double afterFirstMb = 0;  // resident after the first 10 frames
  double afterAllMb = 0;    // resident after the last frame
  double allocationsPerFrame = 0;  // from frame 100 on
  double kilobytesPerFrame = 0;
  double liveBlocksPerFrame = 0;  // allocations minus frees, per frame, from frame 100 on
  bool ok = false;
};

// In this process: the detector called `name` (one of ComparisonDetectors, or the floor on
// pemko frames) over `frames` frames; the figures are printed to standard output for the
// parent.
int RunMemoryChild(const std::string& name, int frames, const std::vector<cv::Mat>& backgrounds);

// Starts one child per name, all at once, and collects their figures.
std::map<std::string, MemoryFigures> MeasureMemory(const std::vector<std::string>& names,
                                                   int frames, const std::string& extraArguments);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_COMPARE_MEMORY_H
