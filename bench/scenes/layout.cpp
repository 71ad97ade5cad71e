#include "scenes/layout.h"

#include <algorithm>

#include "render/marker_layout.h"
#include "render/random.h"
#include "scenes/paths.h"

namespace pemko::bench {

namespace {

// The patches hide outline and never code for any of the three kinds: they reach a tenth of the
// side into the black square (the thinnest ring, AprilTag's, is an eighth) and out over the
// whole margin.
constexpr double kDepth = 0.1 * render::kMarkerCells;
constexpr double kEdgeFraction = 0.4;    // of the side, centred on the edge
constexpr double kCornerStretch = 0.3;   // of the side, along both edges from the corner

render::CellRect Normalised(double c0, double r0, double c1, double r1) {
  return {std::min(c0, c1), std::min(r0, r1), std::max(c0, c1), std::max(r0, r1)};
}

// In distances inwards from corner k of the black square: u along its row, v along its column.
struct CornerFrame {
  cv::Point2d corner;
  double inCol, inRow;
  render::CellRect Rect(double u0, double v0, double u1, double v1) const {
    return Normalised(corner.x + inCol * u0, corner.y + inRow * v0, corner.x + inCol * u1,
                      corner.y + inRow * v1);
  }
};

CornerFrame FrameAt(int k) {
  const cv::Point2d corner = render::CornerCell(k);
  const double half = render::kMarkerCells / 2.0;
  return {corner, corner.x < half ? 1.0 : -1.0, corner.y < half ? 1.0 : -1.0};
}

// Part of edge k (from corner k to corner k + 1), centred on its middle.
std::vector<render::CellRect> EdgePatch(int k, double margin) {
  const cv::Point2d a = render::CornerCell(k);
  const cv::Point2d b = render::CornerCell((k + 1) % 4);
  const double middle = render::kMarkerCells / 2.0;
  const double half = kEdgeFraction * render::kMarkerCells / 2;
  if (a.x == b.x) {
    const double in = a.x < middle ? 1.0 : -1.0;
    return {Normalised(a.x - in * margin, middle - half, a.x + in * kDepth, middle + half)};
  }
  const double in = a.y < middle ? 1.0 : -1.0;
  return {Normalised(middle - half, a.y - in * margin, middle + half, a.y + in * kDepth)};
}

// Corner k with a stretch of both edges that meet there, as three rectangles that do not
// overlap (overlapping ones would be painted twice).
std::vector<render::CellRect> CornerPatch(int k, double margin) {
  const CornerFrame f = FrameAt(k);
  const double length = kCornerStretch * render::kMarkerCells;
  return {f.Rect(-margin, -margin, kDepth, kDepth), f.Rect(kDepth, -margin, length, kDepth),
          f.Rect(-margin, kDepth, kDepth, length)};
}

std::vector<std::vector<render::Pose>> Paths(const render::Camera& camera, int markers,
                                             PathOptions options, render::Random& random) {
  if (markers == 0) return std::vector<std::vector<render::Pose>>(static_cast<size_t>(options.frames));
  std::vector<std::vector<render::Pose>> poses = LeaningPaths(camera, markers, options, random);
  while (poses.empty() && options.maxSide > options.minSide) {
    options.maxSide = std::max(options.minSide, 0.8 * options.maxSide);
    poses = LeaningPaths(camera, markers, options, random);
  }
  return poses;
}

}  // namespace

Sequence MakeSequence(const LayoutOptions& options, std::uint32_t seed) {
  render::Random random(seed);
  const render::Camera camera{options.size.width, options.size.height, 0.86};
  std::vector<int> ids;
  std::vector<int> hiddenAt;
  for (int i = 0; i < options.markers; ++i) {
    ids.push_back(random.Integer(0, render::kMarkerIds - 1));
    hiddenAt.push_back(random.Integer(0, 3));
  }
  PathOptions paths;
  paths.frames = options.frames;
  paths.minSide = options.minSide;
  paths.maxSide = options.maxSide;
  paths.maxTilt = options.maxTilt;
  paths.lean = options.lean;
  render::Random pathRandom(random.Next());

  Scene base;
  base.camera = camera;
  base.background = options.backgrounds > 0 ? random.Integer(0, options.backgrounds - 1) : -1;
  base.backgroundSeed = random.Next();
  base.degradations.blurSigma = options.blurSigma;
  base.degradations.noiseSigma = options.noiseSigma;
  base.degradations.gradientStrength = options.gradientStrength;
  base.degradations.gradientAngle = random.Uniform(0, 360);

  const double margin = render::kDefaultMarginCells;
  Sequence sequence;
  for (const std::vector<render::Pose>& frame : Paths(camera, options.markers, paths, pathRandom)) {
    Scene scene = base;
    scene.degradations.noiseSeed = random.Next();
    for (size_t i = 0; i < frame.size(); ++i) {
      SceneMarker marker{ids[i], frame[i], {}};
      if (options.hiding == Hiding::PartOfEdge) marker.hidden = EdgePatch(hiddenAt[i], margin);
      if (options.hiding == Hiding::Corner) marker.hidden = CornerPatch(hiddenAt[i], margin);
      scene.markers.push_back(marker);
    }
    sequence.push_back(scene);
  }
  return sequence;
}

}  // namespace pemko::bench
