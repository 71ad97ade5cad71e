// Detections against the rendered truth: which markers were found with the right id, which
// detections are false, and how far the found corners lie from the true ones.
#ifndef PEMKO_BENCH_SCORING_SCORING_H
#define PEMKO_BENCH_SCORING_SCORING_H

#include <opencv2/core.hpp>

#include <array>
#include <vector>

#include "scenes/scene.h"

namespace pemko::bench {

struct Detection {
  int id;
  std::array<cv::Point2f, 4> corners;  // the detector's own corner order
  bool posed = false;  // the detector solved a pose
  // Model to camera, in the detector's own model frame; the translation of the marker's centre
  // in units of a fifth of the black square.
  cv::Matx33d rotation = cv::Matx33d::eye();
  cv::Vec3d translation{};
};
using Detections = std::vector<Detection>;

struct Score {
  int markers = 0;     // markers in the frames
  int found = 0;       // of them, detected with the right id
  int wrongIds = 0;    // detections on a marker with another id
  int strays = 0;      // detections on no marker (every detection of a frame without markers)
  int duplicates = 0;  // further detections of a marker already found
  double squaredCornerError = 0;  // over the corners of the found markers
  int corners = 0;
  // Of the found markers with a pose: degrees, and per cent of the true distance.
  std::vector<double> rotationErrors;
  std::vector<double> positionErrors;

  double DetectionRate() const { return markers > 0 ? static_cast<double>(found) / markers : 0; }
  double CornerRms() const;
  int FalsePositives() const { return wrongIds + strays + duplicates; }
  Score& operator+=(const Score& other);
};

// pemkoOrder: compare corner k with true corner k (pemko's own order), and poses in pemko's
// model frame. Otherwise the corners are matched cyclically, after turning them to the truth's
// sense of rotation: the peers start their corner lists elsewhere; and a pose is as far off as
// the nearest of the eight turns of its model frame that map the square onto itself, since the
// peers put their model axes elsewhere.
Score ScoreFrame(const std::vector<Placement>& truth, const Detections& detections,
                 bool pemkoOrder);

// Degrees between the true rotation and the detected one, exactly or up to the square's turns.
double RotationError(const cv::Matx33d& truth, const cv::Matx33d& detected, bool pemkoFrame);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_SCORING_SCORING_H
