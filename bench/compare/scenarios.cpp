#include "compare/scenarios.h"

#include "scenes/render.h"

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
  add("blur 1.5", [](LayoutOptions& o) { o.degradation.blurSigma = 1.5; });
  add("noise 8", [](LayoutOptions& o) { o.degradation.noiseSigma = 8; });
  add("brightness gradient", [](LayoutOptions& o) { o.degradation.gradient = true; });
  add("part of one edge hidden", [](LayoutOptions& o) { o.hiding = Hiding::PartOfEdge; });
  add("one corner hidden", [](LayoutOptions& o) { o.hiding = Hiding::Corner; });
  add("small markers (20-40 px)", [](LayoutOptions& o) {
    o.minSide = 20;
    o.maxSide = 40;
    o.motionPixels = 0.5;
  });
  add("no markers", [](LayoutOptions& o) { o.markers = 0; });
  return scenarios;
}

std::vector<Sequence> ScenarioSequences(const Scenario& scenario, int sequences,
                                        unsigned long long seed) {
  std::vector<Sequence> result;
  for (int s = 0; s < sequences; ++s)
    result.push_back(MakeSequence(scenario.layout, seed * 1000003ULL + static_cast<unsigned>(s)));
  return result;
}

RenderedScenario RenderScenario(const std::vector<Sequence>& sequences, MarkerKind kind,
                                const std::vector<cv::Mat>& backgrounds) {
  RenderedScenario rendered{sequences, {}};
  for (const Sequence& sequence : sequences) {
    std::vector<cv::Mat> frames;
    for (const Scene& scene : sequence) frames.push_back(RenderScene(scene, kind, backgrounds));
    rendered.frames.push_back(frames);
  }
  return rendered;
}

}  // namespace pemko::bench
