#include "marker/planar_poses.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <array>
#include <cmath>

#include "marker/model_points.h"
#include "marker/pose_refinement.h"
#include "marker/rotation.h"
#include "pemko.h"

namespace pemko {

namespace {

// The square solver's model corners, in its order. Its rotations come back as Rodrigues vectors
// that lose all precision near half a turn, where every marker facing the camera lies in our
// model frame (its z axis points at the camera). So it solves in a frame of its own, turned so
// that the marker's pose there is within about 45 degrees of the identity for a marker facing
// the camera upright, and the poses are turned back into our frame.
const cv::Point3d kSolverSquare[4] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};

// Solver corner j, scaled to our model square.
cv::Point3d SolverCorner(int j) { return kSolverSquare[j] * (Marker::MarkerScale / 2); }

cv::Mat ModelCorners() { return cv::cvarrToMat(&markerObjectPoints); }

cv::Mat ImageCorners(const CvPoint2D32f corners[4]) {
  return cv::Mat(4, 1, CV_32FC2, const_cast<CvPoint2D32f*>(corners));
}

// The corner nearest the image's top-left direction.
int TopLeftCorner(const CvPoint2D32f corners[4]) {
  int best = 0;
  for (int k = 1; k < 4; ++k) {
    if (corners[k].x + corners[k].y < corners[best].x + corners[best].y) best = k;
  }
  return best;
}

// Our marker corners run clockwise on the image, the solver's square counter-clockwise when its
// pose is the identity, with its corner 3 top left: our corner k goes to solver corner
// (s - k) mod 4.
struct SolverFrame {
  int solverCorner[4];   // of our corner k
  cv::Matx33d toSolver;  // our model point -> the solver's, a rotation turning z over
};

SolverFrame SolverFrameFor(const CvPoint2D32f corners[4]) {
  const int s = (TopLeftCorner(corners) + 3) % 4;
  SolverFrame frame{};
  for (int k = 0; k < 4; ++k) frame.solverCorner[k] = (s - k + 4) % 4;
  // Our model x runs from corner 0 to corner 3, y from corner 0 to corner 1.
  const cv::Point3d origin = kSolverSquare[frame.solverCorner[0]];
  const cv::Point3d x = (kSolverSquare[frame.solverCorner[3]] - origin) / 2;
  const cv::Point3d y = (kSolverSquare[frame.solverCorner[1]] - origin) / 2;
  frame.toSolver = cv::Matx33d(x.x, y.x, 0, x.y, y.y, 0, x.z, y.z, -1);
  return frame;
}

}  // namespace

double ReprojectionRms(const CvPoint2D32f corners[4], const PoseCamera& camera,
                       const cv::Vec3d& rotation, const cv::Vec3d& translation) {
  cv::Point2f projected[4];
  ProjectPoints(camera, rotation, translation, markerSquareCorners, 4, projected);
  double sum = 0.0;
  for (int k = 0; k < 4; ++k) {
    const double dx = static_cast<double>(projected[k].x) - corners[k].x;
    const double dy = static_cast<double>(projected[k].y) - corners[k].y;
    sum += dx * dx + dy * dy;
  }
  return std::sqrt(sum / 4);
}

std::vector<PlanarPose> PlanarSolutions(const CvPoint2D32f corners[4], const PoseCamera& camera) {
  const SolverFrame frame = SolverFrameFor(corners);
  std::array<cv::Point3f, 4> model;
  std::array<cv::Point2f, 4> image;
  for (int j = 0; j < 4; ++j) model[j] = SolverCorner(j);
  for (int k = 0; k < 4; ++k) image[frame.solverCorner[k]] = {corners[k].x, corners[k].y};
  std::vector<cv::Mat> rotations;
  std::vector<cv::Mat> translations;
  cv::solvePnPGeneric(cv::Mat(4, 1, CV_32FC3, model.data()), cv::Mat(4, 1, CV_32FC2, image.data()),
                      camera.matrix, camera.distortion, rotations, translations, false,
                      cv::SOLVEPNP_IPPE_SQUARE);
  std::vector<PlanarPose> poses;
  for (std::size_t i = 0; i < std::min(rotations.size(), translations.size()); ++i) {
    // The solver's pose maps solver points; ours maps our model points through toSolver first.
    PlanarPose pose{};
    pose.rotation = RotationVector(RotationMatrix(rotations[i]) * frame.toSolver);
    pose.translation = translations[i];
    pose.rms = ReprojectionRms(corners, camera, pose.rotation, pose.translation);
    poses.push_back(pose);
  }
  return poses;
}

PlanarPose IterativePose(const CvPoint2D32f corners[4], const PoseCamera& camera) {
  PlanarPose pose{};
  cv::Mat rotation(pose.rotation, false);
  cv::Mat translation(pose.translation, false);
  cv::solvePnP(ModelCorners(), ImageCorners(corners), camera.matrix, camera.distortion, rotation,
               translation, false, cv::SOLVEPNP_ITERATIVE);
  pose.rms = ReprojectionRms(corners, camera, pose.rotation, pose.translation);
  return pose;
}

void PolishPose(const CvPoint2D32f corners[4], const PoseCamera& camera, PlanarPose& pose) {
  RefineSquarePose(corners, camera, pose.rotation, pose.translation);
  pose.rms = ReprojectionRms(corners, camera, pose.rotation, pose.translation);
}

}  // namespace pemko
