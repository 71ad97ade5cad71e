/*
 * Renders a benchmark's frames and truth on the first request for a size and marker count, and
 * keeps them for later calls. ForthAndBack turns a running step count into an index into such a
 * set.
 */
#include "scenes/frame_sets.h"

#include <map>
#include <utility>

#include "scenes/layout.h"
#include "scenes/draw.h"

namespace pemko::bench {

namespace {

constexpr int kFrames = 12;

}  // namespace

const FrameSet& BenchFrames(cv::Size size, int markers) {
  static const std::vector<cv::Mat> backgrounds = LoadBackgrounds();
  // Map entries stay in place when others are added, so references handed out earlier remain
  // valid.
  static std::map<std::pair<std::pair<int, int>, int>, FrameSet> sets;
  const auto key = std::make_pair(std::make_pair(size.width, size.height), markers);
  auto it = sets.find(key);
  if (it != sets.end()) return it->second;

  LayoutOptions layout;
  layout.size = size;
  layout.markers = markers;
  layout.frames = kFrames;
  layout.backgrounds = static_cast<int>(backgrounds.size());
  // The same scene at every resolution: marker sides scale with the width.
  layout.minSide *= size.width / 1280.0;
  // At a width of 640 the default sides of 60-140 px become 30-70 px.
  layout.maxSide *= size.width / 1280.0;
  FrameSet set;
  const std::uint32_t seed = 1000u * static_cast<unsigned>(size.width) +
                             static_cast<unsigned>(markers);
  for (const Scene& scene : MakeSequence(layout, seed)) {
    set.frames.push_back(DrawScene(scene, MarkerKind::Pemko, backgrounds));
    set.truth.push_back(TruthOf(scene));
  }
  return sets.emplace(key, std::move(set)).first->second;
}

// For n = 4 the period is 6 and steps 0 to 5 give 0, 1, 2, 3, 2, 1. With n = 1 the period would be
// zero, hence the early return.
size_t ForthAndBack(size_t step, size_t n) {
  if (n < 2) return 0;
  const size_t period = 2 * (n - 1);
  const size_t phase = step % period;
  return phase < n ? phase : period - phase;
}

}  // namespace pemko::bench
