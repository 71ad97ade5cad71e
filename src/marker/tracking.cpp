#include "marker/corner_pairing.h"
#include "marker/marker_state.h"
#include "marker/planar_poses.h"
#include "marker/pose.h"
#include "marker/pose_selection.h"
#include "marker/stored_pose.h"
#include "pemko.h"

namespace pemko {

double Marker::MinimalRelativeDistToQuad(const Quad& quad, int& rotation) const {
  const detail::CornerPairing pairing = detail::BestCornerPairing(corners, quad);
  if (pairing.shift >= 0) rotation = pairing.shift;
  return pairing.distanceSum / quad.GetQuality()->supportedPerimeter;
}

bool Marker::TryUpdateState(const Quad& quad, double keepThreshold, double updateThreshold,
                            const CvMat* cameraMatrix, const CvMat* distortionCoeffs) {
  return TryUpdateState(quad, keepThreshold, updateThreshold, cameraMatrix, distortionCoeffs,
                        POSE_BEST_FIT);
}

// A distance that is not a number fails both comparisons, so such a quad is refused.
bool Marker::TryUpdateState(const Quad& quad, double keepThreshold, double updateThreshold,
                            const CvMat* cameraMatrix, const CvMat* distortionCoeffs,
                            PoseSelection selection) {
  int rotation = -1;
  const double distance = MinimalRelativeDistToQuad(quad, rotation);
  if (distance < keepThreshold) {
    relativeDist = distance;
    state = kMarkerKept;
    return true;
  }
  if (!(distance < updateThreshold) || rotation < 0) return false;

  for (int j = 0; j < 4; ++j) corners[j] = quad.GetCorner((rotation + j) % 4)->point;
  // The previous pose steers the solve, so a marker that moved a little keeps its side of the
  // face-on ambiguity without the upright test and retries of construction.
  if (selection == POSE_UPRIGHT_JITTER) {
    CvMat imagePoints = cvMat(4, 1, CV_32FC2, corners);
    SolveMarkerPose(&imagePoints, cameraMatrix, distortionCoeffs, rotationVector,
                    translationVector, true);
    StoreSolvedInPlace(*this, cameraMatrix, distortionCoeffs);
  } else {
    PlanarPose steered = StoredPose(*this, cameraMatrix, distortionCoeffs);
    PolishPose(corners, cameraMatrix, distortionCoeffs, steered);
    // A marker that turned through face-on comes to fit the other side clearly better.
    StoreChoice(SteeredOrOtherPose(corners, cameraMatrix, distortionCoeffs, steered), *this);
  }
  relativeDist = distance;
  state = kMarkerUpdated;
  return true;
}

}  // namespace pemko
