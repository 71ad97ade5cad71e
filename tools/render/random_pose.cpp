/*
 * Places markers by rejection: a pose is drawn from the bounds, then kept if its projected printed
 * square passes the frame test. RandomScene repeats this for each id and also tests against the
 * boxes already taken. Rejected tries advance the shared Random too, so a result depends on the
 * seed and on all the draws made before it.
 */
#include "render/random_pose.h"

#include <algorithm>

#include "render/projection.h"

namespace pemko::render {
namespace {

constexpr int kTries = 1000;

// A centre coordinate drawn where a facing marker of this half extent would fit.
double CentreCoordinate(Random& random, int length, double halfExtent) {
  // A half extent above half the length collapses the range to the middle: length 480 and extent
  // 300 give 240.
  const double lo = std::min(halfExtent, length / 2.0);
  return random.Uniform(lo, length - lo);
}

}  // namespace

bool InsideFrame(const Camera& camera, const Pose& pose, int marginCells, double border) {
  const Projector projector(camera, pose);
  const double m = marginCells;
  const std::array<cv::Point3d, 4> printed =
      ModelQuad({-m, -m, kMarkerCells + m, kMarkerCells + m});
  if (!projector.InFront({printed.begin(), printed.end()})) return false;
  // The frame's pixels span [-0.5, size - 0.5].
  for (const cv::Point3d& corner : printed) {
    const cv::Point2d p = projector.Project(corner);
    // With width 640 and border 2, x may run from 1.5 to 637.5, both ends included.
    if (p.x < border - 0.5 || p.x > camera.width - 0.5 - border) return false;
    if (p.y < border - 0.5 || p.y > camera.height - 0.5 - border) return false;
  }
  return true;
}

std::optional<Pose> RandomPose(const Camera& camera, const PoseBounds& bounds, Random& random) {
  const double printedCells = kMarkerCells + 2.0 * bounds.marginCells;
  for (int i = 0; i < kTries; ++i) {
    const double side = random.Uniform(bounds.minSide, bounds.maxSide);
    const double tilt = random.Uniform(bounds.minTilt, bounds.maxTilt);
    const double axis = random.Uniform(0, 360);
    const double roll = random.Uniform(-bounds.maxRoll, bounds.maxRoll);
    // Half the printed width seen face on, plus the border: side 90 with 11 printed cells over 9
    // gives 110 / 2 = 55, and 57 with a border of 2. Roll and tilt are not counted, so InsideFrame
    // still has to decide.
    const double half = side * printedCells / kMarkerCells / 2 + bounds.border;
    // One draw a statement, so that every compiler draws in the same order: y first, the order
    // the scenes have always had.
    const double y = CentreCoordinate(random, camera.height, half);
    const double x = CentreCoordinate(random, camera.width, half);
    const cv::Point2d centre(x, y);
    const Pose pose =
        PlacePose(camera, centre, side, TiltRotation(axis, tilt) * FacingRotation(roll));
    if (InsideFrame(camera, pose, bounds.marginCells, bounds.border)) return pose;
  }
  return std::nullopt;
}

std::optional<Scene> RandomScene(const Camera& camera, const std::vector<int>& ids,
                                 const PoseBounds& bounds, Random& random, double gap) {
  Scene scene;
  std::vector<cv::Rect2d> taken;
  for (int id : ids) {
    bool placed = false;
    for (int i = 0; i < kTries && !placed; ++i) {
      const std::optional<Pose> pose = RandomPose(camera, bounds, random);
      if (!pose) return std::nullopt;
      // Half the gap is added on every side of both boxes, so padded boxes that merely touch are a
      // full gap apart: with gap 4, a square ending at 200 lets the next start at 204.
      cv::Rect2d box = BoundingBox(PrintedCorners(camera, *pose, bounds.marginCells));
      box.x -= gap / 2;
      box.y -= gap / 2;
      box.width += gap;
      box.height += gap;
      const bool free = std::none_of(taken.begin(), taken.end(), [&](const cv::Rect2d& other) {
        return (box & other).area() > 0;
      });
      if (free) {
        taken.push_back(box);
        scene.markers.push_back({id, *pose, {}});
        placed = true;
      }
    }
    // Markers already placed are not moved to make room; one id without a place discards the whole
    // scene.
    if (!placed) return std::nullopt;
  }
  return scene;
}

}  // namespace pemko::render
