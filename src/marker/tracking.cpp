#include <algorithm>

#include "marker/corner_pairing.h"
#include "marker/marker_access.h"
#include "marker/marker_state.h"
#include "marker/planar_poses.h"
#include "marker/pose.h"
#include "marker/pose_selection.h"
#include "marker/stored_pose.h"
#include "marker/traced_outline.h"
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
  return UpdateState(quad, keepThreshold, updateThreshold, cameraMatrix, distortionCoeffs,
                     selection, false);
}

bool detail::MarkerAccess::TryUpdateState(Marker& marker, const Quad& quad, double keepThreshold,
                                          double updateThreshold, const CvMat* cameraMatrix,
                                          const CvMat* distortionCoeffs, PoseSelection selection,
                                          bool tracedCorners) {
  return marker.UpdateState(quad, keepThreshold, updateThreshold, cameraMatrix,
                            distortionCoeffs, selection, tracedCorners);
}

bool Marker::UpdateState(const Quad& quad, double keepThreshold, double updateThreshold,
                         const CvMat* cameraMatrix, const CvMat* distortionCoeffs,
                         PoseSelection selection, bool tracedCorners) {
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
    // The pose is chosen on the outline's corners when the quad's are traced ones.
    CvPoint2D32f outline[4];
    if (tracedCorners) {
      CornersOnTheOutline(corners, outline);
    } else {
      std::copy(corners, corners + 4, outline);
    }
    PlanarPose steered = StoredPose(*this, cameraMatrix, distortionCoeffs);
    PolishPose(outline, cameraMatrix, distortionCoeffs, steered);
    // A marker that turned through face-on comes to fit the other side clearly better.
    PoseChoice choice = SteeredOrOtherPose(outline, cameraMatrix, distortionCoeffs, steered);
    if (tracedCorners) FitTranslationsToCorners(corners, cameraMatrix, distortionCoeffs, choice);
    StoreChoice(choice, *this);
  }
  relativeDist = distance;
  state = kMarkerUpdated;
  return true;
}

}  // namespace pemko
