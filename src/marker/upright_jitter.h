// The earlier pose rule, kept for callers that rely on it: the pose whose z axis points up the
// image, found by solving again from jittered corners.
#ifndef PEMKO_MARKER_UPRIGHT_JITTER_H
#define PEMKO_MARKER_UPRIGHT_JITTER_H

#include <opencv2/core/core_c.h>

namespace pemko {

// Solves from the corners (4 x 1 CV_32FC2, model-point order); when that pose is not upright,
// solves from jittered copies of them, at most 49 times, until one is. When none is, the solve
// from the corners as given stays. Draws from the shared jitter source only on retries.
void SolveUprightByJitter(const CvPoint2D32f corners[4], const CvMat* cameraMatrix,
                          const CvMat* distortionCoeffs, CvMat* rotationVector,
                          CvMat* translationVector);

}  // namespace pemko

#endif  // PEMKO_MARKER_UPRIGHT_JITTER_H
