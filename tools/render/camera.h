// The pinhole camera of the library's camera model: square pixels, no distortion, the principal
// point exactly at (width / 2, height / 2) and the focal length given in image widths. Or, when
// fx is set, a calibrated camera: focal lengths and principal point in pixels and OpenCV's lens
// distortion, as cv::calibrateCamera gives them.
#ifndef PEMKO_TOOLS_RENDER_CAMERA_H
#define PEMKO_TOOLS_RENDER_CAMERA_H

#include <vector>

#include <opencv2/core.hpp>

namespace pemko::render {

struct Camera {
  int width = 640;
  int height = 480;
  double fov = 0.86;  // focal length in image widths, as the detector takes it
  // A calibrated camera when fx > 0 (fov is then unused), pixels.
  double fx = 0;
  double fy = 0;
  double cx = 0;
  double cy = 0;
  // OpenCV's coefficients k1, k2, p1, p2[, k3[, k4, k5, k6[, s1, s2, s3, s4[, tx, ty]]]]: none,
  // 4, 5, 8, 12 or 14 of them.
  std::vector<double> distortion{};

  bool Calibrated() const { return fx > 0; }
  bool Distorted() const;
  // The same camera without its lens distortion.
  Camera Pinhole() const;

  // The horizontal focal length: fov * width, rounded to single precision as the detector
  // stores it, so that a pose solved by the library and the rendered truth use the very same
  // intrinsics; or fx.
  double Focal() const;
  cv::Point2d PrincipalPoint() const;
  cv::Matx33d Matrix() const;
  cv::Size Size() const { return {width, height}; }
};

// The image of a point given in the camera frame (z forward), distortion included.
cv::Point2d ProjectCameraPoint(const Camera& camera, const cv::Point3d& point);

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_CAMERA_H
