#include "api/detection_values.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <cmath>
#include <vector>

#include "marker/model_points.h"

namespace pemko::detail {

namespace {

cv::Vec3d VectorOf(const CvMat* m) {
  const cv::Mat values = cv::cvarrToMat(m);
  cv::Vec3d v;
  for (int i = 0; i < 3; ++i) v[i] = values.at<float>(i);
  return v;
}

std::vector<cv::Point3f> ModelCorners() {
  std::vector<cv::Point3f> corners;
  for (int k = 0; k < 4; ++k) corners.emplace_back(modelPoints[k][0], modelPoints[k][1], 0.0f);
  return corners;
}

// RMS over the four corners of the distance between the projected model corner and the image
// corner, pixels.
double ReprojectionError(const cv::Vec3d& rvec, const cv::Vec3d& tvec,
                         const std::array<cv::Point2f, 4>& corners, const cv::Mat& cameraMatrix,
                         const cv::Mat& distortionCoeffs) {
  std::vector<cv::Point2f> projected;
  cv::projectPoints(ModelCorners(), rvec, tvec, cameraMatrix, distortionCoeffs, projected);
  double sum = 0;
  for (int k = 0; k < 4; ++k) {
    const cv::Point2f d = projected[k] - corners[k];
    sum += d.dot(d);
  }
  return std::sqrt(sum / 4);
}

double RotationAngleBetween(const cv::Vec3d& a, const cv::Vec3d& b) {
  cv::Matx33d ra, rb;
  cv::Rodrigues(a, ra);
  cv::Rodrigues(b, rb);
  cv::Vec3d difference;
  cv::Rodrigues(ra.t() * rb, difference);
  return cv::norm(difference);
}

// The square's two planar poses from its corners (IPPE); the other one is the solution farther
// in rotation from the reported pose, which may itself come from another solver.
void AlternativePose(Detection& detection, const cv::Mat& cameraMatrix,
                     const cv::Mat& distortionCoeffs) {
  // IPPE's square runs (-h, +h), (+h, +h), (+h, -h), (-h, -h): model corners 1, 2, 3, 0.
  const std::vector<cv::Point3f> model = ModelCorners();
  const std::vector<cv::Point3f> square = {model[1], model[2], model[3], model[0]};
  const std::vector<cv::Point2f> image = {detection.corners[1], detection.corners[2],
                                          detection.corners[3], detection.corners[0]};
  std::vector<cv::Mat> rvecs, tvecs;
  cv::solvePnPGeneric(square, image, cameraMatrix, distortionCoeffs, rvecs, tvecs, false,
                      cv::SOLVEPNP_IPPE_SQUARE);
  double farthest = -1;
  for (size_t i = 0; i < rvecs.size(); ++i) {
    const cv::Vec3d rvec(rvecs[i]), tvec(tvecs[i]);
    const double angle = RotationAngleBetween(detection.rvec, rvec);
    if (angle <= farthest) continue;
    farthest = angle;
    detection.alternativeRvec = rvec;
    detection.alternativeTvec = tvec;
  }
  detection.alternativeReprojectionError =
      ReprojectionError(detection.alternativeRvec, detection.alternativeTvec, detection.corners,
                        cameraMatrix, distortionCoeffs);
}

}  // namespace

Detection DetectionFromMarker(const Marker& marker, const CvMat* cameraMatrix,
                              const CvMat* distortionCoeffs, double unitsPerModelUnit) {
  const cv::Mat camera = cv::cvarrToMat(cameraMatrix);
  const cv::Mat distortion = cv::cvarrToMat(distortionCoeffs);
  Detection detection;
  detection.id = marker.id;
  for (int k = 0; k < 4; ++k) detection.corners[k] = marker.corners[k];
  detection.rvec = VectorOf(marker.rotationVector);
  detection.tvec = VectorOf(marker.translationVector);
  detection.state = static_cast<TrackingState>(marker.state);
  detection.trackingDistance = marker.relativeDist;
  detection.reprojectionError =
      ReprojectionError(detection.rvec, detection.tvec, detection.corners, camera, distortion);
  AlternativePose(detection, camera, distortion);

  marker.GetOpenGlMatrix(detection.modelView.data(), false);
  for (int i = 12; i < 15; ++i) detection.modelView[i] *= unitsPerModelUnit;
  detection.tvec *= unitsPerModelUnit;
  detection.alternativeTvec *= unitsPerModelUnit;
  return detection;
}

}  // namespace pemko::detail
