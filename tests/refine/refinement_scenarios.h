// The scenes on which corner refinement is measured: the accuracy test's 1280 x 720 frames
// (0 to 10 markers of 60-300 px at every kind of tilt, turned at random, over photographs when
// the shared data are at hand and seeded clutter otherwise) under each degradation a camera
// brings, with parts of the outline hidden or a glare over it, and frames of small markers.
// Every frame is seeded.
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
  std::vector<TiltKind> kinds;
};

std::vector<ScenarioFrame> RenderScenario(const render::Camera& camera, const Scenario& scenario,
                                          int frames);

// How the scenario's frames are drawn behind the markers, for the printout.
std::string BackgroundName();

}  // namespace pemko::test

#endif  // PEMKO_TESTS_REFINE_REFINEMENT_SCENARIOS_H
