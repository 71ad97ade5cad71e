/*
 * Builds, copies and destroys markers, each of which owns two heap-allocated 3x1 float matrices
 * for its pose. The shorter constructors delegate to the longest one, which allocates the
 * matrices, stores the image corners and then picks one of three ways to solve the pose. Copies
 * are deep, so no two markers share a matrix, and assignment is built on the copy constructor.
 * Construction, copying and destruction all free the matrices through the same helper, which
 * relies on an unallocated pointer being null.
 */
#include <opencv2/core.hpp>

#include <algorithm>
#include <utility>

#include "common/release_on_failure.h"
#include "marker/marker_access.h"
#include "marker/marker_state.h"
#include "marker/pose_selection.h"
#include "marker/stored_pose.h"
#include "marker/upright_jitter.h"
#include "pemko.h"

namespace pemko {

Marker::Marker(int id, const CvPoint2D32f* imageCorners, const CvMat* cameraMatrix,
               const CvMat* distortionCoeffs)
    : Marker(id, imageCorners, cameraMatrix, distortionCoeffs, POSE_BEST_FIT) {}

Marker::Marker(int id, const CvPoint2D32f* imageCorners, const CvMat* cameraMatrix,
               const CvMat* distortionCoeffs, PoseSelection selection)
    : Marker(id, imageCorners, cameraMatrix, distortionCoeffs, selection, nullptr, false) {}

// The upright selection is tested first, so poseCorners is ignored under it. With a null
// poseCorners the best fit uses the image corners alone and poseCornersAlone has no effect.
Marker::Marker(int id, const CvPoint2D32f* imageCorners, const CvMat* cameraMatrix,
               const CvMat* distortionCoeffs, PoseSelection selection,
               const CvPoint2D32f* poseCorners, bool poseCornersAlone)
    : id(id),
      state(kMarkerDecoded),
      relativeDist(0.0),
      translationVector(nullptr),
      rotationVector(nullptr),
      reprojectionError(0.0),
      alternativeRotation(),
      alternativeTranslation(),
      alternativeReprojectionError(0.0) {
  // A constructor that throws never gets its destructor run, so this guard frees whatever was
  // allocated by then. Both pointers were set to null above, so a failure in the first allocation
  // is handled too.
  detail::ReleaseOnFailure release([this] { ReleaseMatrices(); });
  translationVector = cvCreateMat(3, 1, CV_32FC1);
  rotationVector = cvCreateMat(3, 1, CV_32FC1);
  // The corners must be in place before the branches below, since all three solve from the member
  // array and not from the argument.
  std::copy(imageCorners, imageCorners + 4, corners);
  if (selection == POSE_UPRIGHT_JITTER) {
    SolveUprightByJitter(corners, cameraMatrix, distortionCoeffs, rotationVector,
                         translationVector);
    // The solver has just written the pose into the marker's own matrices, so this has to follow
    // it; the other two branches get a pose back and store it afterwards.
    StoreSolvedInPlace(*this, PoseCamera(cameraMatrix, distortionCoeffs));
  } else if (poseCorners != nullptr) {
    StoreChoice(BestFitPoseOnRefinedCorners(corners, poseCorners, poseCornersAlone,
                                            PoseCamera(cameraMatrix, distortionCoeffs)),
                *this);
  } else {
    StoreChoice(BestFitPose(corners, PoseCamera(cameraMatrix, distortionCoeffs)), *this);
  }
  // Must stay after the last step that can throw: from here on the destructor is responsible for
  // the matrices.
  release.Keep();
}

// The marker is returned as a temporary, so it is constructed directly in the caller's object and
// its matrices are not cloned on the way out.
Marker detail::MarkerAccess::Make(int id, const CvPoint2D32f* corners,
                                  const CvMat* cameraMatrix, const CvMat* distortionCoeffs,
                                  PoseSelection selection, const CvPoint2D32f* poseCorners,
                                  bool poseCornersAlone) {
  return Marker(id, corners, cameraMatrix, distortionCoeffs, selection, poseCorners,
                poseCornersAlone);
}

Marker::Marker(const Marker& other)
    : id(other.id),
      state(other.state),
      relativeDist(other.relativeDist),
      translationVector(nullptr),
      rotationVector(nullptr),
      reprojectionError(other.reprojectionError),
      alternativeRotation(),
      alternativeTranslation(),
      alternativeReprojectionError(other.alternativeReprojectionError) {
  // Covers the case where the first clone succeeds and the second throws. The array copies after
  // Keep move plain numbers and cannot fail.
  detail::ReleaseOnFailure release([this] { ReleaseMatrices(); });
  translationVector = cvCloneMat(other.translationVector);
  rotationVector = cvCloneMat(other.rotationVector);
  release.Keep();
  std::copy(other.corners, other.corners + 4, corners);
  std::copy(other.alternativeRotation, other.alternativeRotation + 3, alternativeRotation);
  std::copy(other.alternativeTranslation, other.alternativeTranslation + 3,
            alternativeTranslation);
}

Marker& Marker::operator=(const Marker& other) {
  // Copy first, then swap: assigning a marker to itself clones and releases its own matrices
  // and leaves it as it was.
  Marker copy(other);
  // Only the copy above can throw, so a failed assignment leaves this marker unchanged. A field
  // added to the class needs a line here and one in the copy constructor.
  std::swap(id, copy.id);
  std::swap(state, copy.state);
  std::swap(relativeDist, copy.relativeDist);
  std::swap(corners, copy.corners);
  // Swapping the pointers hands the old matrices to the local copy, whose destructor frees them on
  // return.
  std::swap(translationVector, copy.translationVector);
  std::swap(rotationVector, copy.rotationVector);
  std::swap(reprojectionError, copy.reprojectionError);
  std::swap(alternativeRotation, copy.alternativeRotation);
  std::swap(alternativeTranslation, copy.alternativeTranslation);
  std::swap(alternativeReprojectionError, copy.alternativeReprojectionError);
  return *this;
}

Marker::~Marker() { ReleaseMatrices(); }

// cvReleaseMat also sets the pointer to null, so a repeated call does nothing.
void Marker::ReleaseMatrices() {
  if (translationVector) cvReleaseMat(&translationVector);
  if (rotationVector) cvReleaseMat(&rotationVector);
}

}  // namespace pemko
