#include "scenes/paths.h"

#include <algorithm>
#include <cmath>

#include "render/marker_layout.h"
#include "render/projection.h"
#include "render/random_pose.h"
#include "render/sequence.h"

namespace pemko::bench {

namespace {

constexpr double kTwoPi = 6.28318530717958647692;
constexpr double kPeriod = 90;        // frames of a typical swing
constexpr double kRollSway = 30;      // degrees either way about the starting roll
constexpr double kFaceSway = 15;      // degrees either way about the direction the face turns to
constexpr double kMinLeaningTilt = 10;  // degrees, for the scenarios of one direction
constexpr double kMaxFacingTilt = 3;
constexpr double kBorder = 2;  // pixels between a printed marker and its part of the frame

// mid + amplitude * sin(2 pi t / period + phase)
struct Sway {
  double mid = 0, amplitude = 0, period = 1, phase = 0;
  double At(int frame) const { return mid + amplitude * std::sin(kTwoPi * frame / period + phase); }
};

Sway MakeSway(render::Random& random, double lo, double hi) {
  return {(lo + hi) / 2, (hi - lo) / 2, kPeriod * random.Uniform(0.7, 1.3),
          random.Uniform(0, kTwoPi)};
}

// The image direction (degrees from x towards y) the face turns to.
double FaceDirection(Lean lean, render::Random& random) {
  switch (lean) {
    case Lean::Back:
      return 270;
    case Lean::Forward:
      return 90;
    case Lean::Sideways:
      return random.Uniform(0, 1) < 0.5 ? 0 : 180;
    case Lean::AnyWay:
    case Lean::Facing:
      break;
  }
  return random.Uniform(0, 360);
}

struct Path {
  Sway x, y, side, tilt, face, roll;

  render::Pose At(const render::Camera& camera, int frame, double scale) const {
    const cv::Point2d centre(x.mid + scale * (x.At(frame) - x.mid),
                             y.mid + scale * (y.At(frame) - y.mid));
    // Turning about the image axis at angle a leans the face towards a + 90 degrees.
    const cv::Matx33d rotation = render::TiltRotation(face.At(frame) - 90, tilt.At(frame)) *
                                 render::FacingRotation(roll.At(frame));
    return render::PlacePose(camera, centre, scale * side.At(frame), rotation);
  }
};

Path MakePath(const cv::Rect2d& region, const PathOptions& options, render::Random& random) {
  const double printed =
      (render::kMarkerCells + 2.0 * render::kDefaultMarginCells) / render::kMarkerCells;
  // Room left for the centre to wander, with the printed square's diagonal as its extent.
  const double reach = options.maxSide * printed * std::sqrt(0.5) + kBorder;
  const double wanderX = std::max(0.0, region.width / 2 - reach);
  const double wanderY = std::max(0.0, region.height / 2 - reach);
  const cv::Point2d mid(region.x + region.width / 2, region.y + region.height / 2);
  Path path;
  path.x = MakeSway(random, mid.x - wanderX, mid.x + wanderX);
  path.y = MakeSway(random, mid.y - wanderY, mid.y + wanderY);
  path.side = MakeSway(random, options.minSide, options.maxSide);
  switch (options.lean) {
    case Lean::AnyWay:
      path.tilt = MakeSway(random, 0, options.maxTilt);
      break;
    case Lean::Facing:
      path.tilt = MakeSway(random, 0, kMaxFacingTilt);
      break;
    default:
      path.tilt = MakeSway(random, std::min(kMinLeaningTilt, options.maxTilt), options.maxTilt);
  }
  const double face = FaceDirection(options.lean, random);
  path.face = MakeSway(random, face - kFaceSway, face + kFaceSway);
  const double roll = random.Uniform(0, 360);
  path.roll = MakeSway(random, roll - kRollSway, roll + kRollSway);
  return path;
}

bool Inside(const std::array<cv::Point2d, 4>& corners, const cv::Rect2d& region) {
  return std::all_of(corners.begin(), corners.end(), [&](const cv::Point2d& p) {
    return p.x >= region.x + kBorder && p.x <= region.x + region.width - kBorder &&
           p.y >= region.y + kBorder && p.y <= region.y + region.height - kBorder;
  });
}

bool Fits(const render::Camera& camera, const Path& path, double scale, const cv::Rect2d& region,
          int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    const render::Pose pose = path.At(camera, frame, scale);
    if (!render::InsideFrame(camera, pose, render::kDefaultMarginCells, kBorder)) return false;
    if (!Inside(render::PrintedCorners(camera, pose, render::kDefaultMarginCells), region))
      return false;
  }
  return true;
}

}  // namespace

const char* LeanName(Lean lean) {
  switch (lean) {
    case Lean::AnyWay:
      return "any way";
    case Lean::Back:
      return "back";
    case Lean::Forward:
      return "forward";
    case Lean::Sideways:
      return "sideways";
    case Lean::Facing:
      return "facing";
  }
  return "";
}

std::vector<std::vector<render::Pose>> LeaningPaths(const render::Camera& camera, int markers,
                                                    const PathOptions& options,
                                                    render::Random& random) {
  std::vector<Path> paths;
  std::vector<double> scales;
  for (int i = 0; i < markers; ++i) {
    const cv::Rect2d region = render::SequenceRegion(camera, i, markers);
    paths.push_back(MakePath(region, options, random));
    // Shrink the wandering and the marker together until the whole path fits.
    double scale = 1;
    while (!Fits(camera, paths.back(), scale, region, options.frames)) {
      scale *= 0.9;
      if (scale * options.minSide < 8) return {};
    }
    scales.push_back(scale);
  }
  std::vector<std::vector<render::Pose>> poses(static_cast<size_t>(options.frames));
  for (int frame = 0; frame < options.frames; ++frame)
    for (int i = 0; i < markers; ++i)
      poses[static_cast<size_t>(frame)].push_back(paths[static_cast<size_t>(i)].At(
          camera, frame, scales[static_cast<size_t>(i)]));
  return poses;
}

}  // namespace pemko::bench
