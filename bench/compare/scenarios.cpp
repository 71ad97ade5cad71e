#include "compare/scenarios.h"

#include "scenes/draw.h"

namespace pemko::bench {

std::vector<Scenario> ComparisonScenarios(cv::Size size, int markers, int frames,
                                          int backgrounds) {
  LayoutOptions base;
  base.size = size;
  base.markers = markers;
  base.frames = frames;
  base.backgrounds = backgrounds;

  std::vector<Scenario> scenarios;
  auto add = [&](const std::string& name, auto change, bool checked = false) {
    Scenario scenario{name, base, checked};
    change(scenario.layout);
    scenarios.push_back(scenario);
  };
  add("clean", [](LayoutOptions&) {}, true);
  add("blur 1.5", [](LayoutOptions& o) { o.blurSigma = 1.5; });
  add("noise 8", [](LayoutOptions& o) { o.noiseSigma = 8; });
  add("brightness gradient", [](LayoutOptions& o) { o.gradientStrength = 0.4; });
  add("part of one edge hidden", [](LayoutOptions& o) { o.hiding = Hiding::PartOfEdge; });
  add("one corner hidden", [](LayoutOptions& o) { o.hiding = Hiding::Corner; });
  add("small markers (20-40 px)", [](LayoutOptions& o) {
    o.minSide = 20;
    o.maxSide = 40;
  });
  add("no markers", [](LayoutOptions& o) { o.markers = 0; });
  return scenarios;
}

std::vector<Sequence> ScenarioSequences(const Scenario& scenario, int sequences,
                                        std::uint32_t seed) {
  std::vector<Sequence> result;
  for (int s = 0; s < sequences; ++s)
    result.push_back(MakeSequence(scenario.layout, seed * 1009u + static_cast<unsigned>(s)));
  return result;
}

RenderedScenario RenderScenario(const std::vector<Sequence>& sequences, MarkerKind kind,
                                const std::vector<cv::Mat>& backgrounds) {
  RenderedScenario rendered;
  for (const Sequence& sequence : sequences) {
    rendered.frames.emplace_back();
    rendered.truth.emplace_back();
    for (const Scene& scene : sequence) {
      rendered.frames.back().push_back(DrawScene(scene, kind, backgrounds));
      rendered.truth.back().push_back(TruthOf(scene));
    }
  }
  return rendered;
}

}  // namespace pemko::bench
