// Marker poses: model to camera, in the library's units and axes.
//
// The marker model is the outer black square, side kMarkerSide = 5 model units, centred on the
// origin of the plane z = 0. Model corner k, the image of which is marker corner k:
//
//        3 (+2.5,-2.5) +-----------+ 0 (-2.5,-2.5)     model x runs from the upright code's
//                      |   code    |                   right side to its left side, y from its
//                      |  upright  |                   top to its bottom, z out of the marker
//        2 (+2.5,+2.5) +-----------+ 1 (-2.5,+2.5)     face towards the viewer
//
// The camera frame is OpenCV's: x right, y down, z forward. Translations are in model units, a
// fifth of the black square's side.
#ifndef PEMKO_TOOLS_RENDER_POSE_H
#define PEMKO_TOOLS_RENDER_POSE_H

#include <array>

#include <opencv2/core.hpp>

#include "render/camera.h"

namespace pemko::render {

// The library's Marker::MarkerScale: the model side of the black square.
constexpr double kMarkerSide = 5.0;

struct Pose {
  cv::Vec3d rvec;  // Rodrigues vector, model to camera
  cv::Vec3d tvec;  // model units
};

// A marker placed by what the image shows. Angles in degrees; the rotations turn the marker
// about its centre, which stays on the image at `centre`:
//  - roll turns it in its own plane, clockwise on the image (any angle);
//  - tiltBack turns it about the image's horizontal axis, top edge away from the camera, as a
//    marker lying on a table seen from in front and above (its z axis then points up the image);
//  - tiltSide then turns it about the image's vertical axis, right edge away from the camera.
struct PoseLayout {
  cv::Point2d centre;  // pixel of the marker centre
  double side = 100;   // side in pixels the black square would have when facing the camera
  double tiltBack = 0;
  double tiltSide = 0;
  double roll = 0;
};

Pose MakePose(const Camera& camera, const PoseLayout& layout);

// The marker turned by `rotation` (model to camera) with its centre on the image at `centre`, at
// the depth where, facing the camera, its black square would span `side` pixels.
Pose PlacePose(const Camera& camera, cv::Point2d centre, double side, const cv::Matx33d& rotation);

// Facing the camera, upright code turned clockwise on the image by `rollDegrees`.
cv::Matx33d FacingRotation(double rollDegrees);

// A turn by `tiltDegrees` about the axis in the image plane that makes `axisDegrees` with the
// image's x axis (towards its y axis; right-hand rule in the camera frame).
cv::Matx33d TiltRotation(double axisDegrees, double tiltDegrees);

// The marker facing the camera squarely, upright code upright on the image: its image is an
// axis-aligned square of `side` pixels around `centre`.
Pose FacingPose(const Camera& camera, cv::Point2d centre, double side);

cv::Matx33d RotationOf(const Pose& pose);
Pose PoseFrom(const cv::Matx33d& rotation, const cv::Vec3d& tvec);

// Model corner k of the black square.
std::array<cv::Point3d, 4> ModelCorners();

// Angle between the marker's normal and the camera's optical axis, degrees.
double TiltDegrees(const Pose& pose);

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_POSE_H
