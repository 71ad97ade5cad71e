/*
 * Finds a marker's pose from its four image corners, projects model points with a pose, and tests
 * which way the model's z axis points on the image. The matrix-based functions wrap the caller's
 * CvMat data in cv::Mat headers without copying, so results land in the caller's memory.
 */
#include "marker/pose.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "marker/model_points.h"

namespace pemko {

void SolveMarkerPose(const CvMat* imagePoints, const CvMat* cameraMatrix,
                     const CvMat* distortionCoeffs, CvMat* rotationVector, CvMat* translationVector,
                     bool useGuess) {
  // Headers over the marker's matrices: the solver writes its result into them in place.
  cv::Mat rotation = cv::cvarrToMat(rotationVector);
  cv::Mat translation = cv::cvarrToMat(translationVector);
  cv::solvePnP(cv::cvarrToMat(&markerObjectPoints), cv::cvarrToMat(imagePoints),
               cv::cvarrToMat(cameraMatrix), cv::cvarrToMat(distortionCoeffs), rotation,
               translation, useGuess, cv::SOLVEPNP_ITERATIVE);
}

void ProjectModelPoints(const CvMat* objectPoints, const CvMat* rotationVector,
                        const CvMat* translationVector, const CvMat* cameraMatrix,
                        const CvMat* distortionCoeffs, CvPoint2D32f* projected) {
  // The header already has the size and type that projectPoints produces for float points, so
  // OpenCV keeps this buffer instead of allocating its own.
  CvMat projectedHeader = cvMat(objectPoints->rows, 1, CV_32FC2, projected);
  cv::Mat projectedMat = cv::cvarrToMat(&projectedHeader);
  cv::projectPoints(cv::cvarrToMat(objectPoints), cv::cvarrToMat(rotationVector),
                    cv::cvarrToMat(translationVector), cv::cvarrToMat(cameraMatrix),
                    cv::cvarrToMat(distortionCoeffs), projectedMat);
}

namespace {

cv::Vec3d VectorOf(const CvMat* m) {
  cv::Vec3d v;
  // The reshape gives three single-channel rows whether m is a row or a column; convertTo then
  // widens them into v's own storage.
  cv::cvarrToMat(m).reshape(1, 3).convertTo(v, CV_64F);
  return v;
}

}  // namespace

bool IsUpright(const CvMat* rotationVector, const CvMat* translationVector,
               const CvMat* cameraMatrix, const CvMat* distortionCoeffs) {
  return IsUpright(VectorOf(rotationVector), VectorOf(translationVector),
                   PoseCamera(cameraMatrix, distortionCoeffs));
}

bool IsUpright(const cv::Vec3d& rotation, const cv::Vec3d& translation, const PoseCamera& camera) {
  cv::Point2f projected[2];
  ProjectPoints(camera, rotation, translation, uprightAxisEnds, 2, projected);
  // Image y grows downwards: origin at y = 240 and tip at 200 is upright; equal heights are not.
  return projected[0].y > projected[1].y;
}

}  // namespace pemko
