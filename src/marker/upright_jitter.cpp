#include "marker/upright_jitter.h"

#include <opencv2/core.hpp>

#include <algorithm>

#include "marker/jitter.h"
#include "marker/pose.h"

namespace pemko {

namespace {

constexpr int kMaxJitteredRetries = 49;

// Solves from jittered copies of the corners, at most 49 times, until a pose is upright; true if
// one was. The pose of the last solve is left in the two vectors either way.
bool SolveUprightFromJitteredCorners(const CvPoint2D32f* corners, const CvMat* cameraMatrix,
                                     const CvMat* distortionCoeffs, CvMat* rotationVector,
                                     CvMat* translationVector) {
  for (int retry = 0; retry < kMaxJitteredRetries; ++retry) {
    CvPoint2D32f jittered[4];
    std::copy(corners, corners + 4, jittered);
    JitterCorners(jittered);
    CvMat jitteredPoints = cvMat(4, 1, CV_32FC2, jittered);
    SolveMarkerPose(&jitteredPoints, cameraMatrix, distortionCoeffs, rotationVector,
                    translationVector, false);
    if (IsUpright(rotationVector, translationVector, cameraMatrix, distortionCoeffs)) return true;
  }
  return false;
}

}  // namespace

void SolveUprightByJitter(const CvPoint2D32f corners[4], const CvMat* cameraMatrix,
                          const CvMat* distortionCoeffs, CvMat* rotationVector,
                          CvMat* translationVector) {
  CvMat imagePoints = cvMat(4, 1, CV_32FC2, const_cast<CvPoint2D32f*>(corners));
  SolveMarkerPose(&imagePoints, cameraMatrix, distortionCoeffs, rotationVector, translationVector,
                  false);
  if (IsUpright(rotationVector, translationVector, cameraMatrix, distortionCoeffs)) return;

  // Markers lie on surfaces seen from above, so the pose whose z axis points up the image was
  // taken as the plausible one; solving again from slightly disturbed corners often lands on it.
  const cv::Mat firstRotation = cv::cvarrToMat(rotationVector).clone();
  const cv::Mat firstTranslation = cv::cvarrToMat(translationVector).clone();
  if (SolveUprightFromJitteredCorners(corners, cameraMatrix, distortionCoeffs, rotationVector,
                                      translationVector)) {
    return;
  }
  // No disturbed solve turned upright: the solve from the true corners is the best estimate.
  cv::Mat rotation = cv::cvarrToMat(rotationVector);
  cv::Mat translation = cv::cvarrToMat(translationVector);
  firstRotation.copyTo(rotation);
  firstTranslation.copyTo(translation);
}

}  // namespace pemko
