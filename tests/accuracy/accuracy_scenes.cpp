#include "accuracy/accuracy_scenes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/background.h"
#include "render/pose.h"
#include "render/projection.h"
#include "render/random.h"
#include "render/random_pose.h"

namespace pemko::test {
namespace {

using render::Camera;
using render::Pose;
using render::Random;

// A marker drawn that does not fit its cell is drawn again; the accuracy test's cells are large
// enough for most rolls and tilts of their layout's largest marker.
constexpr int kTries = 200;
constexpr double kGap = 3;  // pixels between a printed marker and its cell's edge
constexpr double kTiltSpread = 1;        // degrees either side of the bucket's tilt
constexpr double kDirectionSpread = 15;  // degrees either side of the direction's

double Radians(double degrees) { return degrees * CV_PI / 180; }

// The image direction of the face for a leaning marker.
double FaceDirection(TiltDirection direction, Random& random) {
  double nominal = 0;
  switch (direction) {
    case TiltDirection::Back:
      nominal = 270;
      break;
    case TiltDirection::Forward:
      nominal = 90;
      break;
    case TiltDirection::Sideways:
      nominal = random.Uniform(0, 1) < 0.5 ? 0 : 180;
      break;
    case TiltDirection::Facing:
      return random.Uniform(0, 360);
  }
  return nominal + random.Uniform(-kDirectionSpread, kDirectionSpread);
}

cv::Matx33d DrawRotation(TiltKind kind, Random& random) {
  const double roll = random.Uniform(-180, 180);
  const double centre = kTiltBuckets[kind.bucket];
  const double tilt = std::max(0.0, random.Uniform(centre - kTiltSpread, centre + kTiltSpread));
  // Turning about the image axis at angle a leans the face towards a + 90 degrees.
  const double axis = FaceDirection(kind.direction, random) - 90;
  return render::TiltRotation(axis, tilt) * render::FacingRotation(roll);
}

bool InsideCell(const std::array<cv::Point2d, 4>& printed, const cv::Rect2d& cell) {
  return std::all_of(printed.begin(), printed.end(), [&](const cv::Point2d& p) {
    return p.x > cell.x + kGap && p.x < cell.x + cell.width - kGap && p.y > cell.y + kGap &&
           p.y < cell.y + cell.height - kGap;
  });
}

Pose PoseInCell(const Camera& camera, TiltKind kind, const FrameLayout& layout,
                const cv::Rect2d& cell, Random& random) {
  double maxSide = layout.maxSide;
  for (int i = 0;; ++i) {
    // Should a layout's largest markers keep missing their cell, smaller ones are drawn.
    if (i > 0 && i % kTries == 0) maxSide = std::max(layout.minSide, maxSide * 0.95);
    // One draw a statement, so that every compiler draws in the same order: the order the
    // scenes have always had.
    const double y = cell.y + cell.height * random.Uniform(0.4, 0.6);
    const double x = cell.x + cell.width * random.Uniform(0.4, 0.6);
    const cv::Matx33d rotation = DrawRotation(kind, random);
    const double side = random.Uniform(layout.minSide, maxSide);
    const Pose pose = render::PlacePose(camera, cv::Point2d(x, y), side, rotation);
    const auto printed = render::PrintedCorners(camera, pose, render::kDefaultMarginCells);
    if (render::InsideFrame(camera, pose, render::kDefaultMarginCells, kGap) &&
        InsideCell(printed, cell)) {
      return pose;
    }
  }
}

}  // namespace

std::string DirectionName(TiltDirection direction) {
  switch (direction) {
    case TiltDirection::Facing:
      return "facing";
    case TiltDirection::Back:
      return "back";
    case TiltDirection::Forward:
      return "forward";
    case TiltDirection::Sideways:
      return "sideways";
  }
  return "";
}

std::vector<TiltKind> TiltKinds() {
  std::vector<TiltKind> kinds{{0, TiltDirection::Facing}};
  for (int bucket = 1; bucket < kTiltBucketCount; ++bucket)
    for (TiltDirection d : {TiltDirection::Back, TiltDirection::Forward, TiltDirection::Sideways})
      kinds.push_back({bucket, d});
  return kinds;
}

double FaceDirectionDegrees(const cv::Matx33d& rotation) {
  const cv::Vec3d face = rotation * cv::Vec3d(0, 0, 1);
  if (std::hypot(face[0], face[1]) < std::sin(Radians(1e-6))) return std::nan("");
  const double degrees = std::atan2(face[1], face[0]) * 180 / CV_PI;
  return degrees < 0 ? degrees + 360 : degrees;
}

const std::vector<FrameLayout>& AccuracyLayouts() {
  // 49 markers every 8 frames: frames of 10 come round most, as they give most of the markers.
  static const std::vector<FrameLayout> layouts{{5, 2, 60, 120}, {2, 2, 80, 200}, {5, 2, 60, 120},
                                                {1, 1, 100, 300}, {5, 2, 60, 120}, {2, 2, 80, 200},
                                                {5, 2, 60, 120}, {0, 0, 0, 0}};
  return layouts;
}

std::vector<AccuracyFrame> AccuracyFrames(const Camera& camera, int frames, std::uint32_t seed,
                                          const std::vector<FrameLayout>& layouts) {
  // Facing comes three times in the cycle, so that every bucket holds as many markers.
  std::vector<TiltKind> kinds = TiltKinds();
  kinds.insert(kinds.begin(), 2, kinds.front());
  const int kindCount = static_cast<int>(kinds.size());
  Random random(seed);
  std::vector<AccuracyFrame> list;
  int marker = 0;
  for (int f = 0; f < frames; ++f) {
    const FrameLayout& layout = layouts[f % layouts.size()];
    AccuracyFrame frame;
    frame.photograph = f;
    for (int row = 0; row < layout.rows; ++row) {
      for (int column = 0; column < layout.columns; ++column, ++marker) {
        // Every run of 18 markers meets every tilt kind; the id moves on by one more each run,
        // so that each kind meets every id.
        const TiltKind kind = kinds[marker % kindCount];
        const int id = (marker + marker / kindCount) % render::kMarkerIds;
        const double width = static_cast<double>(camera.width) / layout.columns;
        const double height = static_cast<double>(camera.height) / layout.rows;
        const cv::Rect2d cell(column * width, row * height, width, height);
        frame.scene.markers.push_back({id, PoseInCell(camera, kind, layout, cell, random), {}});
        frame.kinds.push_back(kind);
      }
    }
    list.push_back(frame);
  }
  return list;
}

std::vector<cv::Mat> Photographs(const std::string& folder, cv::Size size) {
  std::vector<cv::Mat> photos;
  if (folder.empty()) return photos;
  for (const cv::Mat& picture : render::FolderPictures(folder))
    photos.push_back(render::CoverFrame(picture, size));
  return photos;
}

render::Frame RenderAccuracyFrame(const Camera& camera, const AccuracyFrame& frame,
                                  std::size_t index, const std::vector<cv::Mat>& photographs,
                                  double blur, double noise) {
  render::Degradations degradations;
  degradations.blurSigma = blur;
  degradations.noiseSigma = noise;
  degradations.noiseSeed = index + 1;
  const cv::Mat background =
      photographs.empty()
          ? render::ClutterBackground(camera.Size(), static_cast<std::uint32_t>(index % 4 + 1))
          : photographs[static_cast<std::size_t>(frame.photograph) % photographs.size()];
  return render::RenderFrame(camera, background, frame.scene, {}, degradations);
}

}  // namespace pemko::test
