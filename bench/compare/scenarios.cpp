/*
 * Describes the comparison's scenarios as small changes to one base layout, then makes their
 * scenes and draws them. Making and drawing are separate steps: the sequences from
 * ScenarioSequences can go through RenderScenario once per marker kind, so each detector meets the
 * same layouts. The scenario names are also lookup keys for the goals in report.cpp.
 */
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
  // Each scenario starts from a fresh copy of `base`, so no change carries over to the next.
  // `change` is auto because every lambda has its own type.
  auto add = [&](const std::string& name, auto change) {
    Scenario scenario{name, base};
    change(scenario);
    scenarios.push_back(scenario);
  };
  // Keeps the caller's marker count, unlike the next three, which set their own.
  add("clean", [](Scenario& s) { s.checked = s.byMarkerCount = s.poseStep = true; });
  add("no markers", [](Scenario& s) {
    s.layout.markers = 0;
    s.byMarkerCount = true;
  });
  add("clean, 1 marker", [](Scenario& s) {
    s.layout.markers = 1;
    s.byMarkerCount = true;
  });
  add("clean, 10 markers", [](Scenario& s) {
    s.layout.markers = 10;
    s.byMarkerCount = s.poseStep = true;
  });
  for (Lean lean : {Lean::Back, Lean::Forward, Lean::Sideways, Lean::Facing})
    add(lean == Lean::Facing ? std::string("facing") : std::string("leaning ") + LeanName(lean),
        [lean](Scenario& s) {
      s.layout.lean = lean;
      s.poseStep = true;
    });
  add("blur 1.5", [](Scenario& s) { s.layout.blurSigma = 1.5; });
  add("noise 8", [](Scenario& s) { s.layout.noiseSigma = 8; });
  add("brightness gradient", [](Scenario& s) { s.layout.gradientStrength = 0.4; });
  add("part of one edge hidden", [](Scenario& s) { s.layout.hiding = Hiding::PartOfEdge; });
  add("one corner hidden", [](Scenario& s) { s.layout.hiding = Hiding::Corner; });
  add("small markers (20-40 px)", [](Scenario& s) {
    s.layout.minSide = 20;
    s.layout.maxSide = 40;
  });
  return scenarios;
}

std::vector<Sequence> ScenarioSequences(const Scenario& scenario, int sequences,
                                        std::uint32_t seed) {
  std::vector<Sequence> result;
  // Seed 2 and sequence 3 give 2 * 1009 + 3 = 2021. Neighbouring seeds share no sequence as long
  // as there are at most 1009 per scenario.
  for (int s = 0; s < sequences; ++s)
    result.push_back(MakeSequence(scenario.layout, seed * 1009u + static_cast<unsigned>(s)));
  return result;
}

RenderedScenario RenderScenario(const std::vector<Sequence>& sequences, MarkerKind kind,
                                const std::vector<cv::Mat>& backgrounds) {
  RenderedScenario rendered;
  for (const Sequence& sequence : sequences) {
    // Both lists grow together, so frames[s][f] and truth[s][f] belong to the same scene, even
    // after an empty sequence.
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
