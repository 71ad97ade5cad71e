// Pose solves over the marker's own matrices: the marker model's four corners against their
// images, with OpenCV's iterative solver.
#ifndef PEMKO_MARKER_POSE_H
#define PEMKO_MARKER_POSE_H

#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>

#include "marker/pose_camera.h"

namespace pemko {

// imagePoints: 4 x 1 CV_32FC2, corner k the image of model point k. rotationVector and
// translationVector (3 x 1 CV_32FC1) receive the pose; with useGuess their current values start
// the solve.
void SolveMarkerPose(const CvMat* imagePoints, const CvMat* cameraMatrix,
                     const CvMat* distortionCoeffs, CvMat* rotationVector, CvMat* translationVector,
                     bool useGuess);

// Projects the model points of `objectPoints` (n x 1 CV_32FC3) with the pose into `projected`
// (room for n points).
void ProjectModelPoints(const CvMat* objectPoints, const CvMat* rotationVector,
                        const CvMat* translationVector, const CvMat* cameraMatrix,
                        const CvMat* distortionCoeffs, CvPoint2D32f* projected);

// Whether the pose's model z axis points up the image: the origin projects strictly below the
// tip of the z axis.
bool IsUpright(const CvMat* rotationVector, const CvMat* translationVector,
               const CvMat* cameraMatrix, const CvMat* distortionCoeffs);
bool IsUpright(const cv::Vec3d& rotation, const cv::Vec3d& translation, const PoseCamera& camera);

}  // namespace pemko

#endif  // PEMKO_MARKER_POSE_H
