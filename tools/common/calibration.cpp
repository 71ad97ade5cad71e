/*
 * Reads a camera calibration through OpenCV, checks it and turns it into plain doubles, so that
 * later code need not look at matrix shapes or types. ReadCalibration opens the file and leaves
 * the two matrices to ReadMatrices, which returns them as CV_64F or gives a reason, to which the
 * path is then added. The other two functions use the result: one compares frame sizes, one scales
 * translations.
 */
#include "common/calibration.h"

#include <algorithm>
#include <cmath>

namespace pemko::tools {
namespace {

// The side of the black square in the library's model units (Marker::MarkerScale).
constexpr double kModelSide = 5.0;

bool IsDistortionCount(size_t count) {
  return count == 4 || count == 5 || count == 8 || count == 12 || count == 14;
}

// NaN and infinities fail the range, and so do finite values beyond 1e300 in size. The quiet flag
// makes checkRange return false instead of throwing.
bool AllFinite(const cv::Mat& values) {
  return cv::checkRange(values, true, nullptr, -1e300, 1e300);
}

bool ReadMatrices(const cv::FileStorage& file, cv::Mat& k, cv::Mat& d, std::string& error) {
  const cv::FileNode kNode = file["camera_matrix"];
  const cv::FileNode dNode = file["distortion_coefficients"];
  if (kNode.empty() || dNode.empty()) {
    error = std::string("no ") + (kNode.empty() ? "camera_matrix" : "distortion_coefficients");
    return false;
  }
  kNode >> k;
  dNode >> d;
  if (k.rows != 3 || k.cols != 3 || k.channels() != 1) {
    error = "camera_matrix is not a 3 x 3 matrix";
    return false;
  }
  // One dimension must be 1: 1 x 8 and 8 x 1 pass, 2 x 4 is refused although it holds 8 values.
  if (std::min(d.rows, d.cols) != 1 || d.channels() != 1 || !IsDistortionCount(d.total())) {
    error = "distortion_coefficients must be 4, 5, 8, 12 or 14 values";
    return false;
  }
  // The file may store another element type; at<double> and begin<double> in ReadCalibration are
  // only valid after this conversion.
  k.convertTo(k, CV_64F);
  d.convertTo(d, CV_64F);
  if (!AllFinite(k) || !AllFinite(d)) {
    error = "the matrices hold values that are not finite";
    return false;
  }
  return true;
}

}  // namespace

bool ReadCalibration(const std::string& path, Calibration& calibration, std::string& error) {
  cv::Mat k, d;
  try {
    const cv::FileStorage file(path, cv::FileStorage::READ);
    if (!file.isOpened()) {
      error = "cannot read calibration file " + path;
      return false;
    }
    if (!ReadMatrices(file, k, d, error)) {
      error = path + ": " + error;
      return false;
    }
    const cv::FileNode width = file["image_width"];
    const cv::FileNode height = file["image_height"];
    // Cleared first so that a size from an earlier use of the struct does not survive; a file with
    // only one of the two values also leaves 0 x 0.
    calibration.imageSize = cv::Size();
    if (!width.empty() && !height.empty()) {
      calibration.imageSize = cv::Size(static_cast<int>(width), static_cast<int>(height));
    }
  } catch (const cv::Exception&) {
    error = path + ": not a calibration file OpenCV can read (YAML or XML)";
    return false;
  }
  calibration.fx = k.at<double>(0, 0);
  calibration.fy = k.at<double>(1, 1);
  calibration.cx = k.at<double>(0, 2);
  calibration.cy = k.at<double>(1, 2);
  calibration.distortion.assign(d.begin<double>(), d.end<double>());
  // By now the fields are filled in, so after a false return the caller must not use the struct.
  if (!(calibration.fx > 0) || !(calibration.fy > 0)) {
    error = path + ": the focal lengths of camera_matrix must be positive";
    return false;
  }
  return true;
}

bool MatchesFrameSize(const Calibration& calibration, cv::Size frame, std::string& error) {
  if (calibration.imageSize.empty() || calibration.imageSize == frame) return true;
  error = "the calibration is for " + std::to_string(calibration.imageSize.width) + " x " +
          std::to_string(calibration.imageSize.height) + " frames, not " +
          std::to_string(frame.width) + " x " + std::to_string(frame.height);
  return false;
}

// Reads three floats. With a 0.1 m marker one unit is 0.1 / 5 = 0.02 m, so 25 units become 0.5 m.
std::array<double, 3> TranslationInMetres(const float* translation, double markerLength) {
  const double perUnit = markerLength / kModelSide;
  return {translation[0] * perUnit, translation[1] * perUnit, translation[2] * perUnit};
}

}  // namespace pemko::tools
