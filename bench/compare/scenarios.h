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
};

// clean, blur 1.5, noise 8, brightness gradient, part of one edge hidden, one corner hidden,
// small markers (20 to 40 pixels) and frames without markers.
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
