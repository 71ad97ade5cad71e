/*
 * Moves poses between a marker's float storage and the double vectors that the solves use. Errors
 * computed here are measured on the marker's current corners, so these must be in place before
 * StoredPose or StoreSolvedInPlace runs, while StoreChoice takes over the errors that come with
 * the choice.
 */
#include "marker/stored_pose.h"

#include <algorithm>
#include <cmath>

namespace pemko {

namespace {

// The matrix must hold 32-bit floats in one column of three rows, as the element type is not
// converted.
cv::Vec3d VectorOf(const CvMat* m) {
  return {CV_MAT_ELEM(*m, float, 0, 0), CV_MAT_ELEM(*m, float, 1, 0),
          CV_MAT_ELEM(*m, float, 2, 0)};
}

void Write(const cv::Vec3d& v, CvMat* m) {
  for (int i = 0; i < 3; ++i) CV_MAT_ELEM(*m, float, i, 0) = static_cast<float>(v[i]);
}

void Write(const cv::Vec3d& v, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(v[i]);
}

// NaN marks a missing alternative, since zeros would read as a real pose.
void ClearAlternative(Marker& marker) {
  std::fill(marker.alternativeRotation, marker.alternativeRotation + 3, NAN);
  std::fill(marker.alternativeTranslation, marker.alternativeTranslation + 3, NAN);
  marker.alternativeReprojectionError = NAN;
}

}  // namespace

PlanarPose StoredPose(const Marker& marker, const PoseCamera& camera) {
  const cv::Vec3d rotation = VectorOf(marker.rotationVector);
  const cv::Vec3d translation = VectorOf(marker.translationVector);
  return {rotation, translation, ReprojectionRms(marker.corners, camera, rotation, translation)};
}

void StoreChoice(const PoseChoice& choice, Marker& marker) {
  Write(choice.pose.rotation, marker.rotationVector);
  Write(choice.pose.translation, marker.translationVector);
  marker.reprojectionError = choice.pose.rms;
  if (!choice.alternative) {
    // Without this the alternative of an earlier pose would stay beside the new one.
    ClearAlternative(marker);
    return;
  }
  Write(choice.alternative->rotation, marker.alternativeRotation);
  Write(choice.alternative->translation, marker.alternativeTranslation);
  marker.alternativeReprojectionError = choice.alternative->rms;
}

void StoreSolvedInPlace(Marker& marker, const PoseCamera& camera) {
  // Reads back the floats just solved, so the error belongs to the pose as stored.
  marker.reprojectionError = StoredPose(marker, camera).rms;
  ClearAlternative(marker);
}

}  // namespace pemko
