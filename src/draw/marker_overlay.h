// The marker overlay of one marker, from its values alone: what Marker::DrawMarker draws.
#ifndef PEMKO_DRAW_MARKER_OVERLAY_H
#define PEMKO_DRAW_MARKER_OVERLAY_H

#include <opencv2/core/core_c.h>

namespace pemko::detail {

struct MarkerOverlay {
  int id;
  int state;
  double relativeDist;
  const CvPoint2D32f* corners;       // four, in model-point order
  const CvMat* rotationVector;       // 3 x 1, CV_32FC1 or CV_64FC1
  const CvMat* translationVector;    // 3 x 1, model units
};

void DrawMarkerOverlay(void* image, const MarkerOverlay& marker, const CvMat* cameraMatrix,
                       const CvMat* distortionCoeffs);

}  // namespace pemko::detail

#endif  // PEMKO_DRAW_MARKER_OVERLAY_H
