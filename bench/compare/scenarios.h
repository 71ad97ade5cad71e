// The scenarios of the comparison: one layout of markers, rendered in each marker kind.
#ifndef PEMKO_BENCH_COMPARE_SCENARIOS_H
#define PEMKO_BENCH_COMPARE_SCENARIOS_H

#include <cstdint>
#include <string>
#include <vector>

#include "scenes/layout.h"
#include "scenes/marker_cells.h"

namespace pemko::bench {

struct Scenario {
  std::string name;
  LayoutOptions layout;
  bool checked = false;  // every detector must find nearly all markers here, or the run stops
  bool byMarkerCount = false;  // one of the clean scenarios that differ only in marker count
  bool poseStep = false;       // the pose step is timed on its markers alone
};

// Clean frames with 4 markers leaning any way; the same with 0, 1 and 10 markers; 4 markers
// leaning back, forward, sideways or facing the camera; then blur 1.5, noise 8, brightness
// gradient, part of one edge hidden, one corner hidden and small markers (20 to 40 pixels),
// markers leaning any way.
std::vector<Scenario> ComparisonScenarios(cv::Size size, int markers, int frames,
                                          int backgrounds);

// The frames of `sequences` sequences of the scenario in one marker kind, and their truth.
struct RenderedScenario {
  std::vector<std::vector<cv::Mat>> frames;                 // [sequence][frame]
  std::vector<std::vector<std::vector<Placement>>> truth;  // [sequence][frame]
};
RenderedScenario RenderScenario(const std::vector<Sequence>& sequences, MarkerKind kind,
                                const std::vector<cv::Mat>& backgrounds);

std::vector<Sequence> ScenarioSequences(const Scenario& scenario, int sequences,
                                        std::uint32_t seed);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_COMPARE_SCENARIOS_H
