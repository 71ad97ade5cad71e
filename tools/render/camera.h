// The pinhole camera of the library's camera model: square pixels, no distortion, the principal
// point exactly at (width / 2, height / 2) and the focal length given in image widths.
#ifndef PEMKO_TOOLS_RENDER_CAMERA_H
#define PEMKO_TOOLS_RENDER_CAMERA_H

#include <opencv2/core.hpp>

namespace pemko::render {

struct Camera {
  int width = 640;
  int height = 480;
  double fov = 0.86;  // focal length in image widths, as the detector takes it

  // fov * width, rounded to single precision as the detector stores it, so that a pose solved
  // by the library and the rendered truth use the very same intrinsics.
  double Focal() const;
  cv::Point2d PrincipalPoint() const;
  cv::Matx33d Matrix() const;
  cv::Size Size() const { return {width, height}; }
};

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_CAMERA_H
