// Projection of model points through the camera, its lens distortion included: OpenCV's pixel
// convention, pixel centres at integer coordinates, so pixel (0, 0) covers [-0.5, 0.5] x
// [-0.5, 0.5].
#ifndef PEMKO_TOOLS_RENDER_PROJECTION_H
#define PEMKO_TOOLS_RENDER_PROJECTION_H

#include <array>
#include <vector>

#include <opencv2/core.hpp>

#include "render/camera.h"
#include "render/marker_layout.h"
#include "render/pose.h"

namespace pemko::render {

// Projects model points; the caller keeps them in front of the camera (see InFront).
class Projector {
 public:
  Projector(const Camera& camera, const Pose& pose);

  cv::Point3d ToCamera(const cv::Point3d& model) const;
  cv::Point2d Project(const cv::Point3d& model) const;
  // Whether every point lies at least `minDepth` model units in front of the camera.
  bool InFront(const std::vector<cv::Point3d>& model, double minDepth = 1e-3) const;

 private:
  cv::Matx33d rotation_;
  cv::Vec3d tvec_;
  Camera camera_;
};

// The four image corners of the outer black square, in the library's corner order.
std::array<cv::Point2d, 4> ProjectCorners(const Camera& camera, const Pose& pose);

// The image of a rectangle in cell coordinates, e.g. the printed square with its margin.
std::array<cv::Point2d, 4> ProjectCells(const Camera& camera, const Pose& pose,
                                        const CellRect& rect);
std::array<cv::Point2d, 4> PrintedCorners(const Camera& camera, const Pose& pose,
                                          int marginCells);

// The smallest upright rectangle holding the four corners.
cv::Rect2d BoundingBox(const std::array<cv::Point2d, 4>& corners);

// Mean length of the four edges of the projected black square, pixels.
double SidePixels(const std::array<cv::Point2d, 4>& corners);

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_PROJECTION_H
