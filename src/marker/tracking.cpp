/*
 * Compares a new quad with a known marker and, by their distance, keeps the marker as it is,
 * updates it or refuses the quad. The TryUpdateState forms all end in UpdateState, which pairs the
 * corners, tests the two thresholds, takes over the new corners and then solves the pose starting
 * from the previous one. The order matters: the previous pose gets its error on the new corners,
 * and it must be read before the choice is stored over it. A refused quad leaves the marker
 * unchanged.
 */
#include <algorithm>

#include "marker/corner_pairing.h"
#include "marker/marker_access.h"
#include "marker/marker_state.h"
#include "marker/planar_poses.h"
#include "marker/pose.h"
#include "marker/pose_selection.h"
#include "marker/stored_pose.h"
#include "pemko.h"

namespace pemko {

namespace {

// The previous pose polished on the corners, or the other planar pose when that fits them
// clearly better (a marker that turned through face-on).
PoseChoice SteeredChoice(const CvPoint2D32f corners[4], PlanarPose steered,
                         const PoseCamera& camera) {
  // Polishes the local copy, so the caller's previous pose stays usable for another solve.
  PolishPose(corners, camera, steered);
  return SteeredOrOtherPose(corners, camera, steered);
}

}  // namespace

double Marker::MinimalRelativeDistToQuad(const Quad& quad, int& rotation) const {
  const detail::CornerPairing pairing = detail::BestCornerPairing(corners, quad);
  // Without a pairing the caller's value stays, which is why UpdateState starts from -1.
  if (pairing.shift >= 0) rotation = pairing.shift;
  // Relative to the perimeter, the thresholds do not depend on marker size: a sum of 8 over a
  // perimeter of 400 gives 0.02.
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
  return UpdateState(quad, keepThreshold, updateThreshold, cameraMatrix, distortionCoeffs,
                     selection, nullptr);
}

bool detail::MarkerAccess::TryUpdateState(Marker& marker, const Quad& quad, double keepThreshold,
                                          double updateThreshold, const CvMat* cameraMatrix,
                                          const CvMat* distortionCoeffs, PoseSelection selection,
                                          const Quad* poseQuad) {
  return marker.UpdateState(quad, keepThreshold, updateThreshold, cameraMatrix,
                            distortionCoeffs, selection, poseQuad);
}

bool Marker::UpdateState(const Quad& quad, double keepThreshold, double updateThreshold,
                         const CvMat* cameraMatrix, const CvMat* distortionCoeffs,
                         PoseSelection selection, const Quad* poseQuad) {
  int rotation = -1;
  const double distance = MinimalRelativeDistToQuad(quad, rotation);
  // This near, corners and pose stay as they were; just the distance and the state change.
  if (distance < keepThreshold) {
    relativeDist = distance;
    state = kMarkerKept;
    return true;
  }
  if (!(distance < updateThreshold) || rotation < 0) return false;

  // With rotation 1, marker corner 0 takes quad corner 1 and marker corner 3 takes quad corner 0,
  // so the model points keep their corners.
  for (int j = 0; j < 4; ++j) corners[j] = quad.GetCorner((rotation + j) % 4)->point;
  // The previous pose steers the solve, so a marker that moved a little keeps its side of the
  // face-on ambiguity without the upright test and retries of construction.
  if (selection == POSE_UPRIGHT_JITTER) {
    // The header points at the marker's own corners without copying them.
    CvMat imagePoints = cvMat(4, 1, CV_32FC2, corners);
    SolveMarkerPose(&imagePoints, cameraMatrix, distortionCoeffs, rotationVector,
                    translationVector, true);
    StoreSolvedInPlace(*this, PoseCamera(cameraMatrix, distortionCoeffs));
  } else {
    const PoseCamera camera(cameraMatrix, distortionCoeffs);
    const PlanarPose previous = StoredPose(*this, camera);
    PoseChoice choice;
    if (poseQuad == nullptr) {
      choice = SteeredChoice(corners, previous, camera);
    } else {
      CvPoint2D32f refined[4];
      // The same shift is used for both quads, so poseQuad must list its corners in the order of
      // quad; otherwise refined[j] and corners[j] would be different corners.
      for (int j = 0; j < 4; ++j) refined[j] = poseQuad->GetCorner((rotation + j) % 4)->point;
      const bool refinedAlone =
          TracedCornersAreNotTheMarkers(quad.GetQuality()->category, corners, refined);
      // The solve may run twice, on the refined and then on the outline's corners, and starts from
      // the same previous pose each time.
      choice = OnRefinedElseOutline(corners, refined, refinedAlone, camera,
                                    [&](const CvPoint2D32f* poseCorners) {
                                      return SteeredChoice(poseCorners, previous, camera);
                                    });
    }
    StoreChoice(choice, *this);
  }
  relativeDist = distance;
  state = kMarkerUpdated;
  return true;
}

}  // namespace pemko
