// The detector's own way into its markers: markers made from the corners of its quads. Unrefined
// corners are traced on the centres of the outline's boundary pixels, and where they lie depends
// on blur and local contrast; best-fit poses then take their rotations from the same corners
// refined on the grey frame, and fit their translations to the corners the marker keeps.
#ifndef PEMKO_MARKER_MARKER_ACCESS_H
#define PEMKO_MARKER_MARKER_ACCESS_H

#include <opencv2/core/core_c.h>

#include "pemko.h"

namespace pemko::detail {

struct MarkerAccess {
  // As the Marker constructor with a selection; poseCorners (or nullptr) the refined corners,
  // poseCornersAlone whether the whole pose comes from them (TracedCornersAreNotTheMarkers).
  static Marker Make(int id, const CvPoint2D32f* corners, const CvMat* cameraMatrix,
                     const CvMat* distortionCoeffs, PoseSelection selection,
                     const CvPoint2D32f* poseCorners, bool poseCornersAlone = false);
  // As Marker::TryUpdateState with a selection; poseQuad (or nullptr) the quad refined.
  static bool TryUpdateState(Marker& marker, const Quad& quad, double keepThreshold,
                             double updateThreshold, const CvMat* cameraMatrix,
                             const CvMat* distortionCoeffs, PoseSelection selection,
                             const Quad* poseQuad);
};

}  // namespace pemko::detail

#endif  // PEMKO_MARKER_MARKER_ACCESS_H
