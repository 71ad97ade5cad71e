#include "scenes/layout.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <cmath>
#include <random>

namespace pemko::bench {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMargin = kMarginFraction;

struct Pose {
  double u, v;  // image position of the marker centre
  double side;  // side in pixels that the marker would have facing the camera at that depth
  double roll, tilt, tiltAxis;  // radians
};

Pose Lerp(const Pose& a, const Pose& b, double t) {
  auto mix = [t](double x, double y) { return x + t * (y - x); };
  return {mix(a.u, b.u), mix(a.v, b.v), mix(a.side, b.side),
          mix(a.roll, b.roll), mix(a.tilt, b.tilt), mix(a.tiltAxis, b.tiltAxis)};
}

// Maps points of the marker plane, (0, 0) at the top-left and (1, 1) at the bottom-right corner
// of the outer black square, into the image.
class PlaneProjection {
 public:
  PlaneProjection(const Pose& pose, cv::Size size) {
    focal_ = 0.86 * size.width;
    centre_ = {0.5 * size.width, 0.5 * size.height};
    const cv::Matx33d roll(std::cos(pose.roll), -std::sin(pose.roll), 0,
                           std::sin(pose.roll), std::cos(pose.roll), 0, 0, 0, 1);
    cv::Matx33d tilt;
    cv::Rodrigues(cv::Vec3d(std::cos(pose.tiltAxis), std::sin(pose.tiltAxis), 0) * pose.tilt,
                  tilt);
    rotation_ = tilt * roll;
    const double z = focal_ / pose.side;  // marker side = 1
    translation_ = {(pose.u - centre_.x) * z / focal_, (pose.v - centre_.y) * z / focal_, z};
  }

  bool InFront(double a, double b) const { return Camera(a, b)[2] > 0.1 * translation_[2]; }

  cv::Point2d operator()(double a, double b) const {
    const cv::Vec3d p = Camera(a, b);
    return {focal_ * p[0] / p[2] + centre_.x, focal_ * p[1] / p[2] + centre_.y};
  }

 private:
  cv::Vec3d Camera(double a, double b) const {
    return rotation_ * cv::Vec3d(a - 0.5, b - 0.5, 0) + translation_;
  }

  double focal_;
  cv::Point2d centre_;
  cv::Matx33d rotation_;
  cv::Vec3d translation_;
};

Corners SquareCorners(const PlaneProjection& project, double lo, double hi) {
  return {project(hi, lo), project(hi, hi), project(lo, hi), project(lo, lo)};
}

bool FitsInCell(const Pose& pose, cv::Size size, const cv::Rect2d& cell) {
  const PlaneProjection project(pose, size);
  const double lo = -kMargin, hi = 1 + kMargin;
  for (double a : {lo, hi})
    for (double b : {lo, hi})
      if (!project.InFront(a, b)) return false;
  for (const cv::Point2d& p : SquareCorners(project, lo, hi))
    if (p.x < cell.x + 2 || p.y < cell.y + 2 || p.x > cell.br().x - 2 || p.y > cell.br().y - 2)
      return false;
  return true;
}

// A patch in marker-plane coordinates, turned by `quarterTurns` about the marker centre so that
// it lands on a random edge or corner.
Occluder PlanePatch(const PlaneProjection& project, double a0, double a1, double b0, double b1,
                    int quarterTurns) {
  Occluder polygon;
  for (const cv::Point2d& p : {cv::Point2d(a0, b0), cv::Point2d(a1, b0), cv::Point2d(a1, b1),
                               cv::Point2d(a0, b1)}) {
    cv::Point2d q = p - cv::Point2d(0.5, 0.5);
    for (int k = 0; k < quarterTurns; ++k) q = {-q.y, q.x};
    polygon.push_back(project(q.x + 0.5, q.y + 0.5));
  }
  return polygon;
}

// The patches stay within the thinnest black border of the three kinds (an eighth of the side),
// so they hide outline, never code.
Occluder HidingPatch(const PlaneProjection& project, Hiding hiding, int quarterTurns) {
  if (hiding == Hiding::PartOfEdge)
    return PlanePatch(project, 0.3, 0.7, -kMargin, 0.08, quarterTurns);
  return PlanePatch(project, -kMargin, 0.12, -kMargin, 0.12, quarterTurns);
}

std::vector<cv::Rect2d> GridCells(cv::Size size, int markers) {
  if (markers <= 0) return {};
  const int cols = static_cast<int>(
      std::ceil(std::sqrt(markers * static_cast<double>(size.width) / size.height)));
  const int rows = (markers + cols - 1) / cols;
  const double w = static_cast<double>(size.width) / cols;
  const double h = static_cast<double>(size.height) / rows;
  std::vector<cv::Rect2d> cells;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) cells.emplace_back(c * w, r * h, w, h);
  return cells;
}

}  // namespace

Sequence MakeSequence(const LayoutOptions& options, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  auto uniform = [&random](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };

  std::vector<cv::Rect2d> cells = GridCells(options.size, options.markers);
  std::shuffle(cells.begin(), cells.end(), random);
  cells.resize(static_cast<size_t>(options.markers));

  struct Track {
    int id;
    Pose first, last;
    int quarterTurns;
  };
  std::vector<Track> tracks;
  const double steps = std::max(0, options.frames - 1);
  for (const cv::Rect2d& cell : cells) {
    const double maxSide =
        std::min(options.maxSide, std::min(cell.width, cell.height) / (1 + 2 * kMargin));
    const double minSide = std::min(options.minSide, maxSide);
    for (int attempt = 0;; ++attempt) {
      // Shrink the tilt range when a cell keeps refusing the pose.
      const double tiltScale = attempt < 200 ? 1.0 : 0.0;
      Pose first{uniform(cell.x, cell.br().x), uniform(cell.y, cell.br().y),
                 uniform(minSide, maxSide), uniform(0, 2 * kPi),
                 tiltScale * uniform(0, options.maxTiltDegrees * kPi / 180), uniform(0, 2 * kPi)};
      Pose last = first;
      last.u += steps * uniform(-options.motionPixels, options.motionPixels);
      last.v += steps * uniform(-options.motionPixels, options.motionPixels);
      last.roll += steps * uniform(-0.01, 0.01);
      last.tilt = std::max(0.0, last.tilt + steps * uniform(-0.005, 0.005));
      bool fits = true;
      for (int f = 0; f < options.frames && fits; ++f)
        fits = FitsInCell(Lerp(first, last, steps > 0 ? f / steps : 0), options.size, cell);
      if (fits) {
        tracks.push_back({static_cast<int>(random() % 8), first, last,
                          static_cast<int>(random() % 4)});
        break;
      }
    }
  }

  Scene base;
  base.size = options.size;
  base.degradation = options.degradation;
  base.background = options.backgrounds > 0 ? static_cast<int>(random() % options.backgrounds)
                                             : -1;
  base.backgroundSeed = random();
  base.gradientAngle = uniform(0, 2 * kPi);

  Sequence sequence;
  for (int f = 0; f < options.frames; ++f) {
    Scene scene = base;
    scene.noiseSeed = random();
    for (const Track& track : tracks) {
      const PlaneProjection project(Lerp(track.first, track.last, steps > 0 ? f / steps : 0),
                                    options.size);
      scene.markers.push_back({track.id, SquareCorners(project, 0, 1)});
      if (options.hiding != Hiding::None)
        scene.occluders.push_back(HidingPatch(project, options.hiding, track.quarterTurns));
    }
    sequence.push_back(scene);
  }
  return sequence;
}

}  // namespace pemko::bench
