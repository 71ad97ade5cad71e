#include "marker/pose_refinement.h"

#include <opencv2/calib3d.hpp>

#include <array>
#include <cmath>

#include "marker/model_points.h"
#include "marker/rotation.h"
#include "marker/symmetric_solve.h"

namespace pemko {

namespace {

constexpr int kMaxIterations = 50;
constexpr double kInitialDamping = 1e-3;
constexpr double kConvergedStep = 1e-14;  // squared length of a parameter step
constexpr double kMaxDamping = 1e8;

struct Problem {
  std::array<cv::Vec3d, 4> model;
  std::array<cv::Vec2d, 4> image;  // normalised image coordinates: K^-1 applied, undistorted
  double fx;
  double fy;
  bool undistorted;  // the corners had lens distortion taken out
};

Problem ProblemOf(const CvPoint2D32f corners[4], const PoseCamera& camera) {
  const cv::Matx33d& k = camera.intrinsics;
  Problem problem{};
  problem.fx = k(0, 0);
  problem.fy = k(1, 1);
  for (int c = 0; c < 4; ++c) {
    const cv::Point3f& m = markerSquareCorners[c];
    problem.model[c] = {m.x, m.y, m.z};
  }
  if (camera.distorted) {
    std::array<cv::Point2f, 4> undistorted;
    cv::Mat out(4, 1, CV_32FC2, undistorted.data());
    cv::undistortPoints(cv::Mat(4, 1, CV_32FC2, const_cast<CvPoint2D32f*>(corners)), out,
                        cv::Mat(k), camera.distortion);
    for (int c = 0; c < 4; ++c) problem.image[c] = {undistorted[c].x, undistorted[c].y};
    problem.undistorted = true;
    return problem;
  }
  const cv::Matx33d inverse = k.inv();
  for (int c = 0; c < 4; ++c) {
    const cv::Vec3d p = inverse * cv::Vec3d(corners[c].x, corners[c].y, 1.0);
    problem.image[c] = {p[0] / p[2], p[1] / p[2]};
  }
  return problem;
}

// Sum of squared pixel residuals; with `normal` and `gradient`, the Gauss-Newton system for the
// step (d rotation about the camera axes, d translation): rotation left-multiplied by exp(d).
double Cost(const Problem& problem, const cv::Matx33d& rotation, const cv::Vec3d& translation,
            cv::Matx66d* normal = nullptr, cv::Vec6d* gradient = nullptr) {
  double cost = 0;
  if (normal != nullptr) {
    *normal = cv::Matx66d::zeros();
    *gradient = cv::Vec6d::all(0);
  }
  for (int c = 0; c < 4; ++c) {
    const cv::Vec3d turned = rotation * problem.model[c];
    const cv::Vec3d p = turned + translation;
    const double iz = 1.0 / p[2];
    const double u = p[0] * iz;
    const double v = p[1] * iz;
    const double ru = problem.fx * (u - problem.image[c][0]);
    const double rv = problem.fy * (v - problem.image[c][1]);
    cost += ru * ru + rv * rv;
    if (normal == nullptr) continue;
    // d(u, v)/dp, and dp/d(rotation step) = -[turned]x, so that the rotation rows are
    // turned x d(u, v)/dp; dp/d(translation step) = I.
    const cv::Vec3d du(problem.fx * iz, 0, -problem.fx * u * iz);
    const cv::Vec3d dv(0, problem.fy * iz, -problem.fy * v * iz);
    const cv::Vec3d ru3 = turned.cross(du);
    const cv::Vec3d rv3 = turned.cross(dv);
    const cv::Vec6d ju(ru3[0], ru3[1], ru3[2], du[0], du[1], du[2]);
    const cv::Vec6d jv(rv3[0], rv3[1], rv3[2], dv[0], dv[1], dv[2]);
    for (int i = 0; i < 6; ++i) {
      (*gradient)[i] += ju[i] * ru + jv[i] * rv;
      for (int j = 0; j < 6; ++j) (*normal)(i, j) += ju[i] * ju[j] + jv[i] * jv[j];
    }
  }
  return cost;
}

// The damped Gauss-Newton step in the parameters from `First` on (0: all six; 3: the
// translation's), the others held at zero; false when the system is singular.
template <int First>
bool DampedStep(const cv::Matx66d& normal, const cv::Vec6d& gradient, double damping,
                cv::Vec6d& step) {
  constexpr int kFree = 6 - First;
  cv::Matx<double, kFree, kFree> damped;
  cv::Vec<double, kFree> rightSide;
  for (int i = 0; i < kFree; ++i) {
    for (int j = 0; j < kFree; ++j) damped(i, j) = normal(First + i, First + j);
    damped(i, i) *= 1 + damping;
    rightSide[i] = -gradient[First + i];
  }
  cv::Vec<double, kFree> solved;
  if (!SolveSymmetric(damped, rightSide, solved)) return false;
  step = cv::Vec6d::all(0);
  for (int i = 0; i < kFree; ++i) step[First + i] = solved[i];
  return true;
}

// Levenberg-Marquardt from the pose on, over the parameters from `First` on; returns the final
// cost.
template <int First>
double Refine(const Problem& problem, cv::Matx33d& rotation, cv::Vec3d& translation) {
  cv::Matx66d normal;
  cv::Vec6d gradient;
  double cost = Cost(problem, rotation, translation, &normal, &gradient);
  double damping = kInitialDamping;
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    cv::Vec6d step;
    if (!DampedStep<First>(normal, gradient, damping, step)) break;
    const cv::Matx33d newRotation = RotationMatrix({step[0], step[1], step[2]}) * rotation;
    const cv::Vec3d newTranslation = translation + cv::Vec3d(step[3], step[4], step[5]);
    const double newCost = Cost(problem, newRotation, newTranslation);
    if (newCost < cost) {
      rotation = newRotation;
      translation = newTranslation;
      cost = Cost(problem, rotation, translation, &normal, &gradient);
      damping /= 10;
    } else {
      damping *= 10;
      if (damping > kMaxDamping) break;
    }
    if (step.dot(step) < kConvergedStep) break;
  }
  return cost;
}

}  // namespace

void RefineSquarePose(const CvPoint2D32f corners[4], const PoseCamera& camera,
                      cv::Vec3d& rotationVector, cv::Vec3d& translation) {
  cv::Matx33d rotation = RotationMatrix(rotationVector);
  Refine<0>(ProblemOf(corners, camera), rotation, translation);
  rotationVector = RotationVector(rotation);
}

double RefineSquareTranslation(const CvPoint2D32f corners[4], const PoseCamera& camera,
                               const cv::Vec3d& rotationVector, cv::Vec3d& translation) {
  const Problem problem = ProblemOf(corners, camera);
  cv::Matx33d rotation = RotationMatrix(rotationVector);
  const double cost = Refine<3>(problem, rotation, translation);
  return problem.undistorted ? NAN : std::sqrt(cost / 4);
}

}  // namespace pemko
