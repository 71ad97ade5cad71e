/*
 * Scores detected markers against the rendered truth in two stages. Compare pairs the markers of
 * one frame through MatchDetections, then measures corners, pose and drawn square for each pair.
 * Summarise pools the outcomes of many frames that pass a filter into counts, means and quantiles.
 * A true marker without a detection still gets an outcome, so it lowers the found share but enters
 * no error figure.
 */
#include "accuracy/accuracy_measure.h"

#include <algorithm>
#include <cmath>

#include <opencv2/calib3d.hpp>

#include "render/pose.h"

namespace pemko::test {
namespace {

cv::Vec3d VectorOf(const CvMat* m) {
  return {cvmGet(m, 0, 0), cvmGet(m, 1, 0), cvmGet(m, 2, 0)};
}

// Corners are compared index by index, so a detection in the right place whose corners start at
// another one still gets a large sum.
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
    // The error's component along the unit vector to the centre: positive inward, negative
    // outward, so opposite errors cancel in the sum. With a true corner at (0, 0), the centre at
    // (10, 10) and the found corner at (1, 1), it adds 20 / 14.14 = 1.41.
    sum += moved.dot(inward) / cv::norm(inward);
  }
  return sum;
}

double DrawnSquareError(const Marker& marker, const double* projection, cv::Size size) {
  double modelView[16];
  marker.GetOpenGlMatrix(modelView, true);
  const std::array<cv::Point2d, 4> drawn = DrawnSquare(projection, modelView, size);
  double worst = 0;
  for (int k = 0; k < 4; ++k)
    worst = std::max(worst, cv::norm(drawn[k] - cv::Point2d(marker.corners[k].x,
                                                            marker.corners[k].y)));
  return worst;
}

void MeasurePose(const render::MarkerTruth& truth, const Marker& marker, MarkerOutcome& outcome) {
  outcome.rotationDegrees = RotationErrorDegrees(VectorOf(marker.rotationVector), truth.pose);
  outcome.translationPercent =
      100 * cv::norm(VectorOf(marker.translationVector) - truth.pose.tvec) /
      cv::norm(truth.pose.tvec);
}

// The value below which `fraction` of the sorted values lie (nearest rank).
double Quantile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Ranks count from 1. Of five values, 0.5 gives ceil(2.5) = 3, the middle one, and 0.9 gives
  // ceil(4.5) = 5, the largest; of four, 0.5 gives the lower middle one. The clamp keeps a
  // fraction of 0 on the first value.
  const auto rank = static_cast<size_t>(std::ceil(fraction * values.size()));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

}  // namespace

std::array<cv::Point2d, 4> DrawnSquare(const double* projection, const double* modelView,
                                       cv::Size size) {
  const cv::Matx44d p(projection);
  const cv::Matx44d m(modelView);
  // Column-major arrays read row-major are the transposes.
  const cv::Matx44d clipFromModel = p.t() * m.t();
  const std::array<cv::Point3d, 4> model = render::ModelCorners();
  std::array<cv::Point2d, 4> drawn;
  for (int k = 0; k < 4; ++k) {
    const cv::Vec4d clip = clipFromModel * cv::Vec4d(model[k].x, model[k].y, model[k].z, 1);
    // The viewport maps normalised -1..1 onto the window's pixel edges 0..size; the window's
    // pixel centres sit at half-integers and its y runs upwards.
    const double windowX = (clip[0] / clip[3] + 1) / 2 * size.width;
    const double windowY = (clip[1] / clip[3] + 1) / 2 * size.height;
    // In a 640 x 480 window, the normalised point (0, 0) falls at window position (320, 240) and
    // so at image position (319.5, 239.5), midway between the central pixel centres.
    drawn[k] = {windowX - 0.5, size.height - windowY - 0.5};
  }
  return drawn;
}

double RotationErrorDegrees(const cv::Vec3d& rotation, const render::Pose& truth) {
  cv::Matx33d solved;
  cv::Rodrigues(rotation, solved);
  cv::Vec3d turn;
  // The transpose of a rotation is its inverse, so the product is the turn left between the two
  // poses. The length of its Rodrigues vector is the angle in radians, which keeps the result
  // between 0 and 180 degrees.
  cv::Rodrigues(solved.t() * render::RotationOf(truth), turn);
  return cv::norm(turn) * 180 / CV_PI;
}

std::vector<int> MatchDetections(const render::FrameTruth& truth,
                                 const std::vector<Marker>& detected) {
  std::vector<int> matches;
  std::vector<bool> used(detected.size(), false);
  for (const render::MarkerTruth& marker : truth.markers) {
    int best = -1;
    // The limit is on the sum over four corners: a side of 80 pixels allows 4 * 20 * 20 = 1600, a
    // root mean square distance of 20 pixels. The comparison below is strict, so a sum equal to
    // the limit is no match, and of two equally near detections the first stays.
    double bestSum = 4 * std::pow(marker.sidePixels / 4, 2);
    for (size_t d = 0; d < detected.size(); ++d) {
      if (used[d] || detected[d].id != marker.id) continue;
      const double sum = SquaredCornerSum(marker, detected[d]);
      if (sum < bestSum) {
        best = static_cast<int>(d);
        bestSum = sum;
      }
    }
    // True markers choose in their own order; a detection taken here is passed over for later
    // markers of the same id.
    if (best >= 0) used[best] = true;
    matches.push_back(best);
  }
  return matches;
}

FrameOutcome Compare(const render::FrameTruth& truth, const std::vector<TiltKind>& kinds,
                     const std::vector<Marker>& detected, const double* projection,
                     cv::Size size) {
  FrameOutcome outcome;
  const std::vector<int> matches = MatchDetections(truth, detected);
  for (size_t t = 0; t < truth.markers.size(); ++t) {
    const render::MarkerTruth& marker = truth.markers[t];
    MarkerOutcome result;
    // kinds runs parallel to the true markers and must hold an entry for each.
    result.kind = kinds[t];
    if (matches[t] >= 0) {
      const Marker& found = detected[matches[t]];
      result.found = true;
      result.cornerSquaredSum = SquaredCornerSum(marker, found);
      result.cornerInwardSum = InwardCornerSum(marker, found);
      result.drawnSquareError = DrawnSquareError(found, projection, size);
      MeasurePose(marker, found, result);
      result.reprojectionRms = found.reprojectionError;
    }
    outcome.markers.push_back(result);
  }
  // A detection is matched at most once, so the matched count can be subtracted directly: five
  // detections with four matches leave one stray.
  outcome.strays = static_cast<int>(detected.size()) -
                   static_cast<int>(std::count_if(matches.begin(), matches.end(),
                                                  [](int m) { return m >= 0; }));
  return outcome;
}

Figures Summarise(const std::vector<FrameOutcome>& frames, const MarkerFilter& filter) {
  Figures figures;
  double squared = 0;
  double inward = 0;
  std::vector<double> rotations, wrong, translations, drawn, reprojections;
  for (const FrameOutcome& frame : frames) {
    for (const MarkerOutcome& marker : frame.markers) {
      if (!filter(marker)) continue;
      ++figures.markers;
      if (!marker.found) continue;
      ++figures.found;
      squared += marker.cornerSquaredSum;
      inward += marker.cornerInwardSum;
      rotations.push_back(marker.rotationDegrees);
      // A wrong pose also stays among all the rotations, so it raises their median and 90th
      // percentile too.
      if (marker.rotationDegrees > kWrongPoseDegrees) wrong.push_back(marker.rotationDegrees);
      translations.push_back(marker.translationPercent);
      drawn.push_back(marker.drawnSquareError);
      reprojections.push_back(marker.reprojectionRms);
      if (marker.drawnSquareError <= kDrawnSquarePixels) ++figures.drawnCovering;
    }
  }
  if (figures.found > 0) {
    // Each marker contributes a sum over four corners, hence the division by four times the found
    // count. Squared sums of 4 and 12 from two markers give sqrt(16 / 8) = 1.41 pixels.
    figures.cornerRms = std::sqrt(squared / (4.0 * figures.found));
    figures.cornerInward = inward / (4.0 * figures.found);
  }
  figures.rotationMedian = Quantile(rotations, 0.5);
  figures.rotationP90 = Quantile(rotations, 0.9);
  figures.wrongPoses = static_cast<int>(wrong.size());
  figures.wrongPoseMedian = Quantile(wrong, 0.5);
  figures.translationMedian = Quantile(translations, 0.5);
  figures.drawnMedian = Quantile(drawn, 0.5);
  // max_element returns the end iterator for an empty range, which must not be dereferenced, so no
  // found markers gives 0.
  figures.drawnWorst = drawn.empty() ? 0 : *std::max_element(drawn.begin(), drawn.end());
  figures.reprojectionMedian = Quantile(reprojections, 0.5);
  figures.reprojectionWorst =
      reprojections.empty() ? 0 : *std::max_element(reprojections.begin(), reprojections.end());
  return figures;
}

// Takes no filter, because a stray belongs to no true marker and so has no tilt kind to select by.
int Strays(const std::vector<FrameOutcome>& frames) {
  int strays = 0;
  for (const FrameOutcome& frame : frames) strays += frame.strays;
  return strays;
}

}  // namespace pemko::test
