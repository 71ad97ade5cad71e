// Scenes of the benchmarks: where the markers are, what hides them and how the frame is
// degraded, described independently of the marker kind so that the same scene can be rendered
// with pemko markers, ArUco markers and AprilTag tags.
#ifndef PEMKO_BENCH_SCENES_SCENE_H
#define PEMKO_BENCH_SCENES_SCENE_H

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace pemko::bench {

using Corners = std::array<cv::Point2d, 4>;

// The white margin drawn around every marker, as a fraction of its side.
constexpr double kMarginFraction = 0.25;

// One marker of a scene: the image corners of its outer black square in pemko's corner order
// (0 = top-right of the upright code, then clockwise on the image).
struct Placement {
  int id;
  Corners corners;
};

struct Degradation {
  double blurSigma = 0;   // Gaussian blur, pixels
  double noiseSigma = 0;  // additive Gaussian noise, grey levels
  bool gradient = false;  // brightness falling to 40 % across the frame
};

// A bright patch over part of a marker, as a polygon in frame pixels.
using Occluder = std::vector<cv::Point2d>;

struct Scene {
  cv::Size size;
  int background = -1;  // index into the background set; -1 for the procedural one
  std::uint64_t backgroundSeed = 0;  // the procedural background
  std::vector<Placement> markers;
  std::vector<Occluder> occluders;
  Degradation degradation;
  double gradientAngle = 0;  // direction in which the brightness falls, radians
  std::uint64_t noiseSeed = 0;
};

// Frames that follow one another: the same markers moving a little from frame to frame.
using Sequence = std::vector<Scene>;

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_SCENES_SCENE_H
