#include <opencv2/core.hpp>

#include <algorithm>
#include <utility>

#include "marker/jitter.h"
#include "marker/marker_state.h"
#include "marker/pose.h"
#include "pemko.h"

namespace pemko {

namespace {

constexpr int kMaxJitteredRetries = 49;

void JitterCorners(CvPoint2D32f* points) {
  for (int k = 0; k < 4; ++k) {
    // Two separate statements: the first draw goes to y, the second to x.
    points[k].y = points[k].y + cornerJitter(jitterEngine);
    points[k].x = points[k].x + cornerJitter(jitterEngine);
  }
}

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

Marker::Marker(int id, const CvPoint2D32f* imageCorners, const CvMat* cameraMatrix,
               const CvMat* distortionCoeffs)
    : id(id),
      state(kMarkerDecoded),
      relativeDist(0.0),
      translationVector(cvCreateMat(3, 1, CV_32FC1)),
      rotationVector(cvCreateMat(3, 1, CV_32FC1)) {
  std::copy(imageCorners, imageCorners + 4, corners);
  CvMat imagePoints = cvMat(4, 1, CV_32FC2, corners);
  SolveMarkerPose(&imagePoints, cameraMatrix, distortionCoeffs, rotationVector, translationVector,
                  false);
  if (IsUpright(rotationVector, translationVector, cameraMatrix, distortionCoeffs)) return;

  // A square seen nearly face-on has two poses that explain its corners almost equally well,
  // mirrored about the line of sight. Markers lie on surfaces seen from above, so the pose whose
  // z axis points up the image is the plausible one; solving again from slightly disturbed
  // corners often lands on it.
  const cv::Mat firstRotation = cv::cvarrToMat(rotationVector).clone();
  const cv::Mat firstTranslation = cv::cvarrToMat(translationVector).clone();
  if (SolveUprightFromJitteredCorners(corners, cameraMatrix, distortionCoeffs, rotationVector,
                                      translationVector)) {
    return;
  }
  // No disturbed solve turned upright: the marker really faces the camera that way, and the
  // solve from its true corners is the best estimate of its pose.
  cv::Mat rotation = cv::cvarrToMat(rotationVector);
  cv::Mat translation = cv::cvarrToMat(translationVector);
  firstRotation.copyTo(rotation);
  firstTranslation.copyTo(translation);
}

Marker::Marker(const Marker& other)
    : id(other.id),
      state(other.state),
      relativeDist(other.relativeDist),
      translationVector(cvCloneMat(other.translationVector)),
      rotationVector(cvCloneMat(other.rotationVector)) {
  std::copy(other.corners, other.corners + 4, corners);
}

Marker& Marker::operator=(const Marker& other) {
  // Copy first, then swap: assigning a marker to itself clones and releases its own matrices
  // and leaves it as it was.
  Marker copy(other);
  std::swap(id, copy.id);
  std::swap(state, copy.state);
  std::swap(relativeDist, copy.relativeDist);
  std::swap(corners, copy.corners);
  std::swap(translationVector, copy.translationVector);
  std::swap(rotationVector, copy.rotationVector);
  return *this;
}

Marker::~Marker() {
  cvReleaseMat(&translationVector);
  cvReleaseMat(&rotationVector);
}

}  // namespace pemko
