// The detector's own way into its markers: markers made from the corners of its quads, which
// unless refined are traced on the centres of the outline's boundary pixels, half a pixel inside
// the marker's edges. Best-fit poses then take their rotations from the outline's own corners
// (CornersOnTheOutline), and fit their translations to the corners the marker keeps.
#ifndef PEMKO_MARKER_MARKER_ACCESS_H
#define PEMKO_MARKER_MARKER_ACCESS_H

#include <opencv2/core/core_c.h>

#include "pemko.h"

namespace pemko::detail {

struct MarkerAccess {
  // As the Marker constructor with a selection; tracedCorners as said above.
  static Marker Make(int id, const CvPoint2D32f* corners, const CvMat* cameraMatrix,
                     const CvMat* distortionCoeffs, PoseSelection selection, bool tracedCorners);
  // As Marker::TryUpdateState with a selection; tracedCorners for the quad's corners.
  static bool TryUpdateState(Marker& marker, const Quad& quad, double keepThreshold,
                             double updateThreshold, const CvMat* cameraMatrix,
                             const CvMat* distortionCoeffs, PoseSelection selection,
                             bool tracedCorners);
};

}  // namespace pemko::detail

#endif  // PEMKO_MARKER_MARKER_ACCESS_H
