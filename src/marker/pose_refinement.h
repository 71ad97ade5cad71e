// Levenberg-Marquardt on the pose of the marker square: the four model corners against their
// image corners, six parameters, written out for this one small problem. OpenCV's general
// refinement takes tens of microseconds on its matrices for the same few iterations.
#ifndef PEMKO_MARKER_POSE_REFINEMENT_H
#define PEMKO_MARKER_POSE_REFINEMENT_H

#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>

#include "marker/pose_camera.h"

namespace pemko {

// Moves the pose (Rodrigues vector, translation) to the nearest minimum of the squared pixel
// distances between the corners (model-point order) and the projected model corners. Lens
// distortion is taken out of the corners first, and the distances are measured in the
// undistorted image.
void RefineSquarePose(const CvPoint2D32f corners[4], const PoseCamera& camera, cv::Vec3d& rotation,
                      cv::Vec3d& translation);

// The same with the rotation held: only the translation moves. Returns the RMS distance
// (pixels) of the projected model corners from the corners, or NaN for a camera with lens
// distortion, whose distances it measures in the undistorted image.
double RefineSquareTranslation(const CvPoint2D32f corners[4], const PoseCamera& camera,
                               const cv::Vec3d& rotation, cv::Vec3d& translation);

}  // namespace pemko

#endif  // PEMKO_MARKER_POSE_REFINEMENT_H
