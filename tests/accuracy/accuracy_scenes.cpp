#include "accuracy/accuracy_scenes.h"

#include <algorithm>
#include <array>

#include "render/pose.h"
#include "render/projection.h"
#include "render/random.h"
#include "render/random_pose.h"

namespace pemko::test {
namespace {

using render::Camera;
using render::Pose;
using render::Random;

// Markers of a band sit one to a cell of a columns x rows grid over the frame; the cells are
// large enough for most rolls and tilts of the band's largest marker, and a draw that does not
// fit its cell is drawn again.
struct Band {
  double minSide;
  double maxSide;
  int columns;
  int rows;
};

// Large markers are few to a frame, so their bands come round more often.
constexpr std::array<Band, 6> kBands{{{60, 95, 6, 3},
                                      {95, 140, 4, 2},
                                      {140, 200, 3, 1},
                                      {200, 300, 2, 1},
                                      {140, 200, 3, 1},
                                      {200, 300, 2, 1}}};

constexpr int kTries = 200;
constexpr double kGap = 3;  // pixels between a printed marker and its cell's edge

Pose DrawPose(const Camera& camera, PoseFamily family, cv::Point2d centre, double side,
              Random& random) {
  const double roll = random.Uniform(-180, 180);
  if (family == PoseFamily::AnyTilt) {
    const cv::Matx33d rotation = render::TiltRotation(random.Uniform(0, 360),
                                                      random.Uniform(10, 50)) *
                                 render::FacingRotation(roll);
    return render::PlacePose(camera, centre, side, rotation);
  }
  render::PoseLayout layout;
  layout.centre = centre;
  layout.side = side;
  layout.roll = roll;
  if (family == PoseFamily::TiltedBack) {
    layout.tiltBack = random.Uniform(10, 45);
    layout.tiltSide = random.Uniform(-15, 15);
  } else {
    layout.tiltBack = random.Uniform(-3, 3);
    layout.tiltSide = random.Uniform(-3, 3);
  }
  return render::MakePose(camera, layout);
}

bool InsideCell(const std::array<cv::Point2d, 4>& printed, const cv::Rect2d& cell) {
  return std::all_of(printed.begin(), printed.end(), [&](const cv::Point2d& p) {
    return p.x > cell.x + kGap && p.x < cell.x + cell.width - kGap && p.y > cell.y + kGap &&
           p.y < cell.y + cell.height - kGap;
  });
}

Pose PoseInCell(const Camera& camera, PoseFamily family, const Band& band, const cv::Rect2d& cell,
                Random& random) {
  Pose pose;
  double maxSide = band.maxSide;
  for (int i = 0;; ++i) {
    // Should a band's largest markers keep missing their cell, smaller ones are drawn.
    if (i > 0 && i % kTries == 0) maxSide = std::max(band.minSide, maxSide * 0.95);
    const cv::Point2d centre(cell.x + cell.width * random.Uniform(0.45, 0.55),
                             cell.y + cell.height * random.Uniform(0.45, 0.55));
    pose = DrawPose(camera, family, centre, random.Uniform(band.minSide, maxSide), random);
    const auto printed = render::PrintedCorners(camera, pose, render::kDefaultMarginCells);
    if (render::InsideFrame(camera, pose, render::kDefaultMarginCells, kGap) &&
        InsideCell(printed, cell)) {
      return pose;
    }
  }
}

}  // namespace

std::string FamilyName(PoseFamily family) {
  switch (family) {
    case PoseFamily::TiltedBack:
      return "tilted back";
    case PoseFamily::Facing:
      return "facing";
    case PoseFamily::AnyTilt:
      return "any tilt";
  }
  return "";
}

std::vector<AccuracyFrame> AccuracyFrames(const Camera& camera, int frames, std::uint32_t seed) {
  Random random(seed);
  std::vector<AccuracyFrame> list;
  int marker = 0;
  for (int f = 0; f < frames; ++f) {
    const Band& band = kBands[f % kBands.size()];
    const double width = static_cast<double>(camera.width) / band.columns;
    const double height = static_cast<double>(camera.height) / band.rows;
    AccuracyFrame frame;
    for (int row = 0; row < band.rows; ++row) {
      for (int column = 0; column < band.columns; ++column, ++marker) {
        // 8 and 3 share no factor: every 24 markers meet every id in every family.
        const int id = marker % render::kMarkerIds;
        const auto family = static_cast<PoseFamily>(marker % kPoseFamilies);
        const cv::Rect2d cell(column * width, row * height, width, height);
        frame.scene.markers.push_back({id, PoseInCell(camera, family, band, cell, random), {}});
        frame.families.push_back(family);
      }
    }
    list.push_back(frame);
  }
  return list;
}

}  // namespace pemko::test
