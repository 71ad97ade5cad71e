// The frames of the accuracy test: 1280 x 720, markers of every id on a grid, black-square
// sides from 60 to 300 pixels, three kinds of pose, all seeded.
#ifndef PEMKO_TESTS_ACCURACY_ACCURACY_SCENES_H
#define PEMKO_TESTS_ACCURACY_ACCURACY_SCENES_H

#include <cstdint>
#include <string>
#include <vector>

#include "render/camera.h"
#include "render/scene.h"

namespace pemko::test {

enum class PoseFamily {
  TiltedBack,  // top edge away from the camera by 10-45 degrees, as a marker on a table
  Facing,      // squarely facing the camera, within 3 degrees
  AnyTilt,     // tilted by 10-50 degrees towards any side, forwards included
};
constexpr int kPoseFamilies = 3;

std::string FamilyName(PoseFamily family);

struct AccuracyFrame {
  render::Scene scene;
  std::vector<PoseFamily> families;  // one for each marker of the scene
};

// The frames take turns through bands of sizes, and the markers through ids and families, so
// that a shorter list (as the sanitized build runs) still mixes all of them.
std::vector<AccuracyFrame> AccuracyFrames(const render::Camera& camera, int frames,
                                          std::uint32_t seed);

}  // namespace pemko::test

#endif  // PEMKO_TESTS_ACCURACY_ACCURACY_SCENES_H
