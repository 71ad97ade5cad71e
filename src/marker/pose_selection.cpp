#include "marker/pose_selection.h"

#include <cmath>
#include <utility>
#include <vector>

#include "marker/pose.h"

namespace pemko {

namespace {

// A fit that is not a number (degenerate corners) loses to any other.
bool ClearlyBetter(const PlanarPose& a, const PlanarPose& b) {
  return std::isnan(b.rms) ? !std::isnan(a.rms) : a.rms + kEqualFitMargin < b.rms;
}

bool PreferFirst(const PlanarPose& a, const PlanarPose& b, const CvMat* cameraMatrix,
                 const CvMat* distortionCoeffs) {
  if (ClearlyBetter(a, b)) return true;
  if (ClearlyBetter(b, a)) return false;
  const bool aUpright = IsUpright(a.rotation, a.translation, cameraMatrix, distortionCoeffs);
  const bool bUpright = IsUpright(b.rotation, b.translation, cameraMatrix, distortionCoeffs);
  if (aUpright != bUpright) return aUpright;
  return !(b.rms < a.rms);
}

}  // namespace

PoseChoice BestFitPose(const CvPoint2D32f corners[4], const CvMat* cameraMatrix,
                       const CvMat* distortionCoeffs) {
  std::vector<PlanarPose> poses = PlanarSolutions(corners, cameraMatrix, distortionCoeffs);
  for (PlanarPose& pose : poses) PolishPose(corners, cameraMatrix, distortionCoeffs, pose);
  if (poses.empty()) return {IterativePose(corners, cameraMatrix, distortionCoeffs), std::nullopt};
  if (poses.size() == 1) return {poses[0], std::nullopt};
  if (!PreferFirst(poses[0], poses[1], cameraMatrix, distortionCoeffs)) {
    std::swap(poses[0], poses[1]);
  }
  return {poses[0], poses[1]};
}

PoseChoice SteeredOrOtherPose(const CvPoint2D32f corners[4], const CvMat* cameraMatrix,
                              const CvMat* distortionCoeffs, const PlanarPose& steered) {
  std::vector<PlanarPose> poses = PlanarSolutions(corners, cameraMatrix, distortionCoeffs);
  if (poses.size() < 2) return {steered, std::nullopt};
  // The planar pose farther from the steered one lies on the other side of the ambiguity.
  const bool firstIsOther = RotationAngleBetween(poses[0].rotation, steered.rotation) >
                            RotationAngleBetween(poses[1].rotation, steered.rotation);
  PlanarPose other = firstIsOther ? poses[0] : poses[1];
  PolishPose(corners, cameraMatrix, distortionCoeffs, other);
  if (ClearlyBetter(other, steered)) return {other, steered};
  return {steered, other};
}

}  // namespace pemko
