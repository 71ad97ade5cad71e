/*
 * Turns a camera and a pose into image positions: model points are rotated and shifted into camera
 * space, then handed to the camera's own projection. The quad helpers run four model corners
 * through a Projector built for one pose and keep their order; the two measuring functions work on
 * such image corners alone. Depth is tested in InFront and not in Project, so callers check it
 * first.
 */
#include "render/projection.h"

#include <algorithm>
#include <cmath>

namespace pemko::render {

Projector::Projector(const Camera& camera, const Pose& pose)
    : rotation_(RotationOf(pose)), tvec_(pose.tvec), camera_(camera) {}

cv::Point3d Projector::ToCamera(const cv::Point3d& model) const {
  const cv::Vec3d p = rotation_ * cv::Vec3d(model.x, model.y, model.z) + tvec_;
  return {p[0], p[1], p[2]};
}

cv::Point2d Projector::Project(const cv::Point3d& model) const {
  return ProjectCameraPoint(camera_, ToCamera(model));
}

// Stops at the first point whose camera z is below minDepth; a depth equal to it passes, and so
// does an empty list.
bool Projector::InFront(const std::vector<cv::Point3d>& model, double minDepth) const {
  for (const cv::Point3d& point : model) {
    if (ToCamera(point).z < minDepth) return false;
  }
  return true;
}

std::array<cv::Point2d, 4> ProjectCorners(const Camera& camera, const Pose& pose) {
  const Projector projector(camera, pose);
  const std::array<cv::Point3d, 4> model = ModelCorners();
  std::array<cv::Point2d, 4> corners;
  for (int k = 0; k < 4; ++k) corners[k] = projector.Project(model[k]);
  return corners;
}

std::array<cv::Point2d, 4> ProjectCells(const Camera& camera, const Pose& pose,
                                        const CellRect& rect) {
  const Projector projector(camera, pose);
  const std::array<cv::Point3d, 4> model = ModelQuad(rect);
  std::array<cv::Point2d, 4> image;
  for (int k = 0; k < 4; ++k) image[k] = projector.Project(model[k]);
  return image;
}

std::array<cv::Point2d, 4> PrintedCorners(const Camera& camera, const Pose& pose,
                                          int marginCells) {
  const double m = marginCells;
  // The margin widens the square on all four sides: with 9 marker cells and m = 1 the rectangle
  // runs from -1 to 10.
  return ProjectCells(camera, pose, {-m, -m, kMarkerCells + m, kMarkerCells + m});
}

cv::Rect2d BoundingBox(const std::array<cv::Point2d, 4>& corners) {
  double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const cv::Point2d& p : corners) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

double SidePixels(const std::array<cv::Point2d, 4>& corners) {
  double sum = 0;
  for (int k = 0; k < 4; ++k) {
    // The modulo closes the loop from corner 3 back to corner 0, so the corners must follow the
    // outline; a 100 by 50 rectangle gives 300 / 4 = 75.
    const cv::Point2d d = corners[(k + 1) % 4] - corners[k];
    sum += std::hypot(d.x, d.y);
  }
  return sum / 4;
}

}  // namespace pemko::render
