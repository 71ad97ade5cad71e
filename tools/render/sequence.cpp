/*
 * Builds animated scenes by giving each marker a grid cell of the frame and a set of sine waves
 * for its position, size and angles. MakeSequence first draws every path from one seeded Random
 * and shrinks it until all its frames fit the cell, and only then writes out the scenes. The
 * fitting test and the output evaluate the same path at the same scale, so the poses written are
 * the ones tested. Occlusions are attached last, by marker index.
 */
#include "render/sequence.h"

#include <algorithm>
#include <cmath>

#include "render/projection.h"
#include "render/random.h"

namespace pemko::render {
namespace {

constexpr double kTwoPi = 6.28318530717958647692;

// mid + amplitude * sin(2 pi t / period + phase)
struct Sway {
  double mid = 0, amplitude = 0, period = 1, phase = 0;
  double At(int frame) const { return mid + amplitude * std::sin(kTwoPi * frame / period + phase); }
};

Sway MakeSway(Random& random, double mid, double amplitude, double period) {
  // Braces evaluate their items left to right, so the period is always drawn before the phase; a
  // call with parentheses would not promise that order.
  return {mid, amplitude, period * random.Uniform(0.7, 1.3), random.Uniform(0, kTwoPi)};
}

struct Path {
  Sway x, y, side, tiltBack, tiltSide, roll;
  PoseLayout At(int frame, double scale) const {
    PoseLayout layout;
    // Only the offset from the middle shrinks, so the path stays centred in its region: mid 320
    // and a swing to 400 at scale 0.9 give 392. Tilt and roll are left unscaled.
    layout.centre = {x.mid + scale * (x.At(frame) - x.mid), y.mid + scale * (y.At(frame) - y.mid)};
    layout.side = scale * side.At(frame);
    layout.tiltBack = tiltBack.At(frame);
    layout.tiltSide = tiltSide.At(frame);
    layout.roll = roll.At(frame);
    return layout;
  }
};

Path MakePath(Random& random, const cv::Rect2d& region, const SequenceOptions& options) {
  const double printed = (kMarkerCells + 2.0 * options.marginCells) / kMarkerCells;
  // Room left for the centre to wander, with the square's diagonal as its extent.
  const double reach = options.maxSide * printed * std::sqrt(0.5) + options.border;
  Path path;
  path.x = MakeSway(random, region.x + region.width / 2,
                    std::max(0.0, region.width / 2 - reach), options.period);
  path.y = MakeSway(random, region.y + region.height / 2,
                    std::max(0.0, region.height / 2 - reach), options.period);
  // The wave spans exactly minSide to maxSide: 60 and 140 give 100 plus or minus 40.
  path.side = MakeSway(random, (options.minSide + options.maxSide) / 2,
                       (options.maxSide - options.minSide) / 2, options.period);
  // Back within [0, 0.8], sideways within +-0.6 of the largest tilt: together never beyond it,
  // as cos(0.8 a) cos(0.6 a) >= cos(a).
  path.tiltBack = MakeSway(random, 0.4 * options.maxTilt, 0.4 * options.maxTilt, options.period);
  path.tiltSide = MakeSway(random, 0, 0.6 * options.maxTilt, options.period);
  // The starting roll is drawn while the arguments are evaluated, hence before the period and
  // phase inside MakeSway.
  path.roll = MakeSway(random, random.Uniform(0, 360), options.maxRollSway, options.period);
  return path;
}

bool Inside(const std::array<cv::Point2d, 4>& corners, const cv::Rect2d& region, double border) {
  return std::all_of(corners.begin(), corners.end(), [&](const cv::Point2d& p) {
    return p.x >= region.x + border && p.x <= region.x + region.width - border &&
           p.y >= region.y + border && p.y <= region.y + region.height - border;
  });
}

// Whether the path keeps the marker in its region, in front of the camera, in every frame.
bool Fits(const Camera& camera, const Path& path, double scale, const cv::Rect2d& region,
          const SequenceOptions& options) {
  const double m = options.marginCells;
  const std::array<cv::Point3d, 4> printed =
      ModelQuad({-m, -m, kMarkerCells + m, kMarkerCells + m});
  // The reach in MakePath is an estimate from the face-on size, so each frame's real projection is
  // checked here, depth first because projecting needs it.
  for (int frame = 0; frame < options.frames; ++frame) {
    const Pose pose = MakePose(camera, path.At(frame, scale));
    const Projector projector(camera, pose);
    if (!projector.InFront({printed.begin(), printed.end()})) return false;
    if (!Inside(PrintedCorners(camera, pose, options.marginCells), region, options.border)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Tries every column count, with rows rounded up, and keeps the one with the largest square cell;
// on a tie the fewest columns win. For 640 x 480 and n = 3, the squares are 160, 240 and about
// 213, so the grid is 2 by 2 with cells of 320 x 240. Needs n >= 1, since n = 0 would give no rows
// to divide by.
cv::Rect2d SequenceRegion(const Camera& camera, int i, int n) {
  int cols = 1;
  double best = 0;
  for (int c = 1; c <= n; ++c) {
    const int r = (n + c - 1) / c;
    const double square = std::min(static_cast<double>(camera.width) / c,
                                   static_cast<double>(camera.height) / r);
    if (square > best) {
      best = square;
      cols = c;
    }
  }
  const int rows = (n + cols - 1) / cols;
  const double w = static_cast<double>(camera.width) / cols;
  const double h = static_cast<double>(camera.height) / rows;
  // Cells fill row by row; the half pixel shift puts the first cell's edge at the outer edge of
  // pixel 0.
  return {(i % cols) * w - 0.5, (i / cols) * h - 0.5, w, h};
}

std::vector<Scene> MakeSequence(const Camera& camera, const std::vector<int>& ids,
                                const SequenceOptions& options) {
  if (options.frames < 1) return {};
  Random random(options.seed);
  const int n = static_cast<int>(ids.size());
  std::vector<Path> paths;
  std::vector<double> scales;
  for (int i = 0; i < n; ++i) {
    const cv::Rect2d region = SequenceRegion(camera, i, n);
    paths.push_back(MakePath(random, region, options));
    // Shrink the wandering and the marker together until the whole path fits.
    double scale = 1;
    // Shrinking draws no new random numbers, so the paths of later markers do not depend on it.
    // With minSide 60 the scale can fall 19 times, to about 8.1 pixels; the 20th gives about 7.3
    // and the whole sequence comes back empty.
    while (!Fits(camera, paths.back(), scale, region, options)) {
      scale *= 0.9;
      if (scale * options.minSide < 8) return {};
    }
    scales.push_back(scale);
  }

  std::vector<Scene> scenes(options.frames);
  for (int frame = 0; frame < options.frames; ++frame) {
    for (int i = 0; i < n; ++i) {
      const Pose pose = MakePose(camera, paths[i].At(frame, scales[i]));
      scenes[frame].markers.push_back({ids[i], pose, {}});
    }
    for (const SequenceOcclusion& occlusion : options.occlusions) {
      // Both end frames are included, and an index outside the ids is skipped. Several occlusions
      // may add patches to one marker in the same frame.
      if (frame >= occlusion.firstFrame && frame <= occlusion.lastFrame && occlusion.marker >= 0 &&
          occlusion.marker < n) {
        scenes[frame].markers[occlusion.marker].patches.push_back(occlusion.patch);
      }
    }
  }
  return scenes;
}

}  // namespace pemko::render
