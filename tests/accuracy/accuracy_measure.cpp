#include "accuracy/accuracy_measure.h"

#include <algorithm>
#include <cmath>

#include <opencv2/calib3d.hpp>

#include "render/pose.h"

namespace pemko::test {
namespace {

constexpr double kFlipDegrees = 10;

cv::Vec3d VectorOf(const CvMat* m) {
  return {cvmGet(m, 0, 0), cvmGet(m, 1, 0), cvmGet(m, 2, 0)};
}

double SquaredCornerSum(const render::MarkerTruth& truth, const Marker& marker) {
  double sum = 0;
  for (int k = 0; k < 4; ++k) {
    const double dx = marker.corners[k].x - truth.corners[k].x;
    const double dy = marker.corners[k].y - truth.corners[k].y;
    sum += dx * dx + dy * dy;
  }
  return sum;
}

double InwardCornerSum(const render::MarkerTruth& truth, const Marker& marker) {
  cv::Point2d centre;
  for (const cv::Point2d& corner : truth.corners) centre += corner / 4;
  double sum = 0;
  for (int k = 0; k < 4; ++k) {
    const cv::Point2d inward = centre - truth.corners[k];
    const cv::Point2d moved(marker.corners[k].x - truth.corners[k].x,
                            marker.corners[k].y - truth.corners[k].y);
    sum += moved.dot(inward) / cv::norm(inward);
  }
  return sum;
}

void MeasurePose(const render::MarkerTruth& truth, const Marker& marker, MarkerOutcome& outcome) {
  cv::Matx33d solved;
  cv::Rodrigues(VectorOf(marker.rotationVector), solved);
  cv::Vec3d turn;
  cv::Rodrigues(solved.t() * render::RotationOf(truth.pose), turn);
  outcome.rotationDegrees = cv::norm(turn) * 180 / CV_PI;
  outcome.translationPercent =
      100 * cv::norm(VectorOf(marker.translationVector) - truth.pose.tvec) /
      cv::norm(truth.pose.tvec);
}

// The value below which `fraction` of the sorted values lie (nearest rank).
double Quantile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<size_t>(std::ceil(fraction * values.size()));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

PoseFigures PoseFiguresOf(const std::vector<const MarkerOutcome*>& found) {
  std::vector<double> rotations, translations;
  for (const MarkerOutcome* m : found) {
    rotations.push_back(m->rotationDegrees);
    translations.push_back(m->translationPercent);
  }
  PoseFigures figures;
  figures.count = static_cast<int>(found.size());
  figures.rotationMedian = Quantile(rotations, 0.5);
  figures.rotationP90 = Quantile(rotations, 0.9);
  figures.translationMedian = Quantile(translations, 0.5);
  figures.translationP90 = Quantile(translations, 0.9);
  std::vector<double> flipped, unflipped;
  for (double r : rotations) (r > kFlipDegrees ? flipped : unflipped).push_back(r);
  if (!found.empty()) figures.flipped = static_cast<double>(flipped.size()) / found.size();
  figures.flippedRotationMedian = Quantile(flipped, 0.5);
  figures.unflippedRotationP90 = Quantile(unflipped, 0.9);
  return figures;
}

}  // namespace

FrameOutcome Compare(const render::FrameTruth& truth, const std::vector<PoseFamily>& families,
                     const std::vector<Marker>& detected) {
  FrameOutcome outcome;
  std::vector<bool> used(detected.size(), false);
  for (size_t t = 0; t < truth.markers.size(); ++t) {
    const render::MarkerTruth& marker = truth.markers[t];
    const double limit = 4 * std::pow(marker.sidePixels / 4, 2);
    MarkerOutcome result;
    result.family = families[t];
    int best = -1;
    double bestSum = limit;
    for (size_t d = 0; d < detected.size(); ++d) {
      if (used[d] || detected[d].id != marker.id) continue;
      const double sum = SquaredCornerSum(marker, detected[d]);
      if (sum < bestSum) {
        best = static_cast<int>(d);
        bestSum = sum;
      }
    }
    if (best >= 0) {
      used[best] = true;
      result.found = true;
      result.cornerSquaredSum = bestSum;
      result.cornerInwardSum = InwardCornerSum(marker, detected[best]);
      MeasurePose(marker, detected[best], result);
    }
    outcome.markers.push_back(result);
  }
  outcome.strays = static_cast<int>(std::count(used.begin(), used.end(), false));
  return outcome;
}

Figures Summarise(const std::vector<FrameOutcome>& frames) {
  Figures figures;
  int found = 0;
  double squared = 0;
  double inward = 0;
  std::vector<const MarkerOutcome*> byFamily[kPoseFamilies];
  int inFamily[kPoseFamilies] = {};
  for (const FrameOutcome& frame : frames) {
    figures.strays += frame.strays;
    for (const MarkerOutcome& marker : frame.markers) {
      ++figures.markers;
      ++inFamily[static_cast<int>(marker.family)];
      if (!marker.found) continue;
      ++found;
      squared += marker.cornerSquaredSum;
      inward += marker.cornerInwardSum;
      byFamily[static_cast<int>(marker.family)].push_back(&marker);
    }
  }
  if (figures.markers > 0) figures.found = static_cast<double>(found) / figures.markers;
  if (found > 0) {
    figures.cornerRms = std::sqrt(squared / (4.0 * found));
    figures.cornerInward = inward / (4.0 * found);
  }
  for (int f = 0; f < kPoseFamilies; ++f) {
    figures.pose[f] = PoseFiguresOf(byFamily[f]);
    if (inFamily[f] > 0) figures.foundIn[f] = static_cast<double>(byFamily[f].size()) / inFamily[f];
  }
  return figures;
}

}  // namespace pemko::test
