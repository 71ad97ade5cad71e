/*
 * Compares a frame's detections with the true placements and tallies the outcome. Each detection
 * is tied to the nearest marker by its corners alone, and then counted as found, wrong id,
 * duplicate or stray; a found marker also adds its corner error and, if posed, its pose errors.
 * Scores keep sums and lists instead of averages, so frames can be added together before rates are
 * taken.
 */
#include "scoring/scoring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace pemko::bench {

namespace {

// Shoelace formula over four corners. With y pointing down, a positive result means clockwise on
// the image: (0,0), (1,0), (1,1), (0,1) gives +1.
template <typename Points>
double SignedArea(const Points& p) {
  double twice = 0;
  for (size_t i = 0; i < 4; ++i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % 4];
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return twice / 2;
}

double SquaredError(const Corners& truth, const std::array<cv::Point2f, 4>& corners, int shift) {
  double sum = 0;
  for (int k = 0; k < 4; ++k) {
    const cv::Point2d d = cv::Point2d(corners[(k + shift) % 4]) - truth[k];
    sum += d.dot(d);
  }
  return sum;
}

// Squared corner error of the best cyclic assignment (or of the given order).
double BestSquaredError(const Corners& truth, std::array<cv::Point2f, 4> corners,
                        bool pemkoOrder) {
  if (pemkoOrder) return SquaredError(truth, corners, 0);
  // Reversing a list of the opposite sense first lets four cyclic shifts suffice. The list is a
  // copy, so the detection keeps its order.
  if ((SignedArea(truth) > 0) != (SignedArea(corners) > 0)) std::reverse(corners.begin(), corners.end());
  double best = std::numeric_limits<double>::infinity();
  for (int shift = 0; shift < 4; ++shift) best = std::min(best, SquaredError(truth, corners, shift));
  return best;
}

double MeanSide(const Corners& c) {
  double sum = 0;
  for (int k = 0; k < 4; ++k) sum += cv::norm(c[k] - c[(k + 1) % 4]);
  return sum / 4;
}

// The trace of a rotation is 1 + 2 cos(angle), so a trace of 1 means 90 degrees. Rounding can push
// the cosine just past 1, where acos would return NaN, hence the clamp.
double TurnDegrees(const cv::Matx33d& turn) {
  const double cosine = std::clamp((cv::trace(turn) - 1) / 2, -1.0, 1.0);
  return std::acos(cosine) * 180 / CV_PI;
}

// The proper rotations that map the model square onto itself: quarter turns about its normal,
// with or without a half turn about an edge direction.
std::array<cv::Matx33d, 8> SquareTurns() {
  std::array<cv::Matx33d, 8> turns;
  const cv::Matx33d quarter(0, -1, 0, 1, 0, 0, 0, 0, 1);
  const cv::Matx33d flip(1, 0, 0, 0, -1, 0, 0, 0, -1);
  cv::Matx33d turn = cv::Matx33d::eye();
  for (int k = 0; k < 4; ++k, turn = turn * quarter) {
    turns[static_cast<size_t>(k)] = turn;
    turns[static_cast<size_t>(k) + 4] = turn * flip;
  }
  return turns;
}

}  // namespace

double RotationError(const cv::Matx33d& truth, const cv::Matx33d& detected, bool pemkoFrame) {
  if (pemkoFrame) return TurnDegrees(truth.t() * detected);
  static const std::array<cv::Matx33d, 8> turns = SquareTurns();
  double best = 180;
  // The turn multiplies on the right, so it acts in the model frame before the detected rotation.
  for (const cv::Matx33d& turn : turns) best = std::min(best, TurnDegrees(truth.t() * detected * turn));
  return best;
}

// Root of the mean squared distance per corner; NaN when no marker was found, to keep that apart
// from a perfect 0.
double Score::CornerRms() const {
  return corners > 0 ? std::sqrt(squaredCornerError / corners)
                     : std::numeric_limits<double>::quiet_NaN();
}

Score& Score::operator+=(const Score& other) {
  markers += other.markers;
  found += other.found;
  wrongIds += other.wrongIds;
  strays += other.strays;
  duplicates += other.duplicates;
  squaredCornerError += other.squaredCornerError;
  corners += other.corners;
  rotationErrors.insert(rotationErrors.end(), other.rotationErrors.begin(),
                        other.rotationErrors.end());
  positionErrors.insert(positionErrors.end(), other.positionErrors.begin(),
                        other.positionErrors.end());
  return *this;
}

Score ScoreFrame(const std::vector<Placement>& truth, const Detections& detections,
                 bool pemkoOrder) {
  Score score;
  score.markers = static_cast<int>(truth.size());
  std::vector<bool> taken(truth.size(), false);
  for (const Detection& detection : detections) {
    // The marker whose corners the detection lies closest to, whatever its order; it counts as
    // that marker when its corners are within a sixth of the side on average.
    int nearest = -1;
    double nearestError = std::numeric_limits<double>::infinity();
    for (size_t t = 0; t < truth.size(); ++t) {
      const double error = BestSquaredError(truth[t].corners, detection.corners, false);
      if (error < nearestError) nearestError = error, nearest = static_cast<int>(t);
    }
    // No marker was nearest when the truth is empty. Otherwise the limit scales with the marker: a
    // side of 60 pixels allows a root mean square of 10.
    if (nearest < 0 ||
        std::sqrt(nearestError / 4) > MeanSide(truth[static_cast<size_t>(nearest)].corners) / 6) {
      ++score.strays;
      continue;
    }
    const Placement& marker = truth[static_cast<size_t>(nearest)];
    // A wrong id does not take the marker, so a later detection with the right id still counts as
    // found.
    if (detection.id != marker.id) {
      ++score.wrongIds;
    } else if (taken[static_cast<size_t>(nearest)]) {
      ++score.duplicates;
    } else {
      taken[static_cast<size_t>(nearest)] = true;
      ++score.found;
      // Matching ignored the corner order, but the error respects it under pemkoOrder: a list
      // started at the wrong corner is found with a large error.
      score.squaredCornerError += BestSquaredError(marker.corners, detection.corners, pemkoOrder);
      score.corners += 4;
      if (detection.posed) {
        score.rotationErrors.push_back(
            RotationError(render::RotationOf(marker.pose), detection.rotation, pemkoOrder));
        // The offset relative to the true distance, in per cent: 0.5 off at a distance of 50 gives
        // 1.
        score.positionErrors.push_back(100 * cv::norm(detection.translation - marker.pose.tvec) /
                                       cv::norm(marker.pose.tvec));
      }
    }
  }
  return score;
}

}  // namespace pemko::bench
