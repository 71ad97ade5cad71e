// The scenes on which corner refinement is measured: the accuracy test's 1280 x 720 frames
// (markers of 60-300 px in three kinds of pose over drawn clutter) under each degradation a
// camera brings, with parts of the outline hidden or a glare over it, and frames of small
// markers. Every frame is seeded.
#ifndef PEMKO_TESTS_REFINE_REFINEMENT_SCENARIOS_H
#define PEMKO_TESTS_REFINE_REFINEMENT_SCENARIOS_H

#include <opencv2/core.hpp>

#include <string>
#include <vector>

#include "accuracy/accuracy_scenes.h"
#include "render/camera.h"
#include "render/truth.h"

namespace pemko::test {

enum class Degradation { None, Noise8, Blur15, Jpeg, Defocus, LowLight };
enum class Cover { None, EdgeHidden, CornerHidden, Highlight };

struct Scenario {
  std::string name;
  Degradation degradation = Degradation::None;
  Cover cover = Cover::None;
  bool smallMarkers = false;  // 20-40 px instead of 60-300 px
};

struct ScenarioFrame {
  cv::Mat image;  // 8-bit BGR
  render::FrameTruth truth;
  std::vector<PoseFamily> families;
};

std::vector<ScenarioFrame> RenderScenario(const render::Camera& camera, const Scenario& scenario,
                                          int frames);

}  // namespace pemko::test

#endif  // PEMKO_TESTS_REFINE_REFINEMENT_SCENARIOS_H
