// The two poses of a square seen in perspective. Four corners fix a homography, and a homography
// of a plane fixes its pose up to one mirror ambiguity: two rotations that tilt the square either
// way about the line of sight. Far off face-on one of them misses the corners by pixels; near
// face-on both fit within the corners' noise.
#ifndef PEMKO_MARKER_PLANAR_POSES_H
#define PEMKO_MARKER_PLANAR_POSES_H

#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>

#include <vector>

#include "marker/pose_camera.h"

namespace pemko {

struct PlanarPose {
  cv::Vec3d rotation;     // Rodrigues vector, model to camera
  cv::Vec3d translation;  // model units, camera frame
  double rms;             // pixels, over the four corners
};

// RMS distance between the four corners (in model-point order) and the model corners projected
// with the pose.
double ReprojectionRms(const CvPoint2D32f corners[4], const PoseCamera& camera,
                       const cv::Vec3d& rotation, const cv::Vec3d& translation);

// Both planar solutions of the square from its four corners, in the solver's order, each not yet
// polished; rms holds their errors. Usually two; degenerate corners may give fewer.
std::vector<PlanarPose> PlanarSolutions(const CvPoint2D32f corners[4], const PoseCamera& camera);

// One pose from OpenCV's general iterative solve, without a guess: for corners on which the
// planar solver gives up.
PlanarPose IterativePose(const CvPoint2D32f corners[4], const PoseCamera& camera);

// Minimises the reprojection error from the pose on, by Levenberg-Marquardt; updates rms.
void PolishPose(const CvPoint2D32f corners[4], const PoseCamera& camera, PlanarPose& pose);

}  // namespace pemko

#endif  // PEMKO_MARKER_PLANAR_POSES_H
