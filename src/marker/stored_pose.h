// Writing a chosen pose into a marker: its two matrices, its error, and the other planar pose.
#ifndef PEMKO_MARKER_STORED_POSE_H
#define PEMKO_MARKER_STORED_POSE_H

#include <opencv2/core/core_c.h>

#include "marker/planar_poses.h"
#include "marker/pose_selection.h"
#include "pemko.h"

namespace pemko {

// The pose held in the marker's matrices, with its error on the marker's corners.
PlanarPose StoredPose(const Marker& marker, const PoseCamera& camera);

void StoreChoice(const PoseChoice& choice, Marker& marker);

// After a solve straight into the marker's matrices: its error, and no alternative.
void StoreSolvedInPlace(Marker& marker, const PoseCamera& camera);

}  // namespace pemko

#endif  // PEMKO_MARKER_STORED_POSE_H
