// Choosing between the two planar poses of a marker: the one that fits its corners, and the one
// that keeps a tracked marker on its side of the mirror ambiguity unless the corners say
// otherwise.
#ifndef PEMKO_MARKER_POSE_SELECTION_H
#define PEMKO_MARKER_POSE_SELECTION_H

#include <opencv2/core/core_c.h>

#include <optional>

#include "marker/planar_poses.h"

namespace pemko {

// Two fits closer than this (RMS, pixels) are taken as equally good: the corners of a small or
// far marker facing the camera cannot tell the two poses apart by more.
constexpr double kEqualFitMargin = 0.1;

struct PoseChoice {
  PlanarPose pose;
  std::optional<PlanarPose> alternative;  // the other planar pose, when there is one
};

// Both planar poses, polished on the corners; the better fit, or, on nearly equal fits, the one
// whose z axis points up the image.
PoseChoice BestFitPose(const CvPoint2D32f corners[4], const CvMat* cameraMatrix,
                       const CvMat* distortionCoeffs);

// `steered`, solved from the previous pose, unless the planar pose on the other side of the
// mirror ambiguity fits the corners clearly better.
PoseChoice SteeredOrOtherPose(const CvPoint2D32f corners[4], const CvMat* cameraMatrix,
                              const CvMat* distortionCoeffs, const PlanarPose& steered);

}  // namespace pemko

#endif  // PEMKO_MARKER_POSE_SELECTION_H
