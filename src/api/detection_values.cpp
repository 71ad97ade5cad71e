/*
 * Turns the pipeline's Marker into the public Detection, scaling both translations and the
 * model-view matrix by one factor so that they agree.
 */
#include "api/detection_values.h"

#include <opencv2/core.hpp>

namespace pemko::detail {

namespace {

// Wraps the CvMat without copying; the elements must be 32-bit floats.
cv::Vec3d VectorOf(const CvMat* m) {
  const cv::Mat values = cv::cvarrToMat(m);
  return {values.at<float>(0), values.at<float>(1), values.at<float>(2)};
}

cv::Vec3d VectorOf(const float* v) { return {v[0], v[1], v[2]}; }

}  // namespace

Detection DetectionFromMarker(const Marker& marker, double unitsPerModelUnit) {
  Detection detection;
  detection.id = marker.id;
  for (int k = 0; k < 4; ++k) detection.corners[k] = marker.corners[k];
  detection.rvec = VectorOf(marker.rotationVector);
  detection.tvec = VectorOf(marker.translationVector) * unitsPerModelUnit;
  marker.GetOpenGlMatrix(detection.modelView.data(), true);
  // Elements 12 to 14 are the translation column. With 0.01 metres per model unit, 30 becomes 0.3;
  // the rotation and element 15 stay unscaled.
  for (int i = 12; i < 15; ++i) detection.modelView[i] *= unitsPerModelUnit;
  detection.reprojectionError = marker.reprojectionError;
  // Requires both enums to keep the same numbers.
  detection.state = static_cast<TrackingState>(marker.state);
  detection.trackingDistance = marker.relativeDist;
  detection.alternativeRvec = VectorOf(marker.alternativeRotation);
  detection.alternativeTvec = VectorOf(marker.alternativeTranslation) * unitsPerModelUnit;
  detection.alternativeReprojectionError = marker.alternativeReprojectionError;
  return detection;
}

}  // namespace pemko::detail
