// The frames of the accuracy test: 1280 x 720, photographs behind, 0, 1, 4 or 10 markers a
// frame, every marker at one of sixteen kinds of tilt (a tilt bucket and the direction the
// marker leans), turned in its own plane at random; all seeded.
#ifndef PEMKO_TESTS_ACCURACY_ACCURACY_SCENES_H
#define PEMKO_TESTS_ACCURACY_ACCURACY_SCENES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "render/camera.h"
#include "render/frame.h"
#include "render/scene.h"

namespace pemko::test {

// Which way the marker's face turns on the image, whatever its in-plane rotation.
enum class TiltDirection {
  Facing,    // squarely facing the camera
  Back,      // top edge away, face towards the top of the image: a marker on a table
  Forward,   // top edge towards the camera, face towards the bottom of the image
  Sideways,  // left or right edge away
};

std::string DirectionName(TiltDirection direction);

// Tilts in degrees between the marker's normal and the optical axis; markers of a bucket lie
// within a degree of its tilt. Bucket 0 faces the camera, the others lean one of three ways.
constexpr double kTiltBuckets[] = {0, 5, 10, 20, 30, 45};
constexpr int kTiltBucketCount = sizeof(kTiltBuckets) / sizeof(kTiltBuckets[0]);

struct TiltKind {
  int bucket = 0;  // index into kTiltBuckets
  TiltDirection direction = TiltDirection::Facing;
  bool operator==(const TiltKind& other) const {
    return bucket == other.bucket && direction == other.direction;
  }
};

// Facing at bucket 0, then every leaning direction at every other bucket.
std::vector<TiltKind> TiltKinds();

struct AccuracyFrame {
  render::Scene scene;
  std::vector<TiltKind> kinds;  // one for each marker of the scene
  int photograph = 0;           // index into the photographs given to the renderer
};

// Markers of a frame sit one to a cell of a columns x rows grid over it (none for 0 x 0), each
// of a side drawn between minSide and maxSide (the black square facing the camera, pixels).
struct FrameLayout {
  int columns;
  int rows;
  double minSide;
  double maxSide;
};

// The accuracy test's cycle of eight layouts: frames of 10, 4, 1 and no markers of 60-300 px.
const std::vector<FrameLayout>& AccuracyLayouts();

// The frames take turns through the layouts and the markers through ids and tilt kinds, so that
// a shorter list (as the sanitized build runs) still mixes all of them.
std::vector<AccuracyFrame> AccuracyFrames(const render::Camera& camera, int frames,
                                          std::uint32_t seed,
                                          const std::vector<FrameLayout>& layouts =
                                              AccuracyLayouts());

// The background photographs of `folder` (none when it is empty), each cut to `size`.
std::vector<cv::Mat> Photographs(const std::string& folder, cv::Size size);

// Frame `index` of a list rendered over its photograph (seeded clutter when there are none),
// blurred by `blur` px and with noise of `noise` grey levels seeded by the index.
render::Frame RenderAccuracyFrame(const render::Camera& camera, const AccuracyFrame& frame,
                                  std::size_t index, const std::vector<cv::Mat>& photographs,
                                  double blur, double noise);

// The image direction (degrees from x towards y) the face of a marker at this rotation turns
// to; NaN when it faces the camera squarely.
double FaceDirectionDegrees(const cv::Matx33d& rotation);

}  // namespace pemko::test

#endif  // PEMKO_TESTS_ACCURACY_ACCURACY_SCENES_H
