// Camera calibrations as OpenCV's calibration tools write them (cv::FileStorage, YAML or XML):
// camera_matrix (3 x 3), distortion_coefficients (4, 5, 8, 12 or 14 values, a row or a column)
// and, where present, image_width and image_height. And marker translations in metres.
#ifndef PEMKO_TOOLS_COMMON_CALIBRATION_H
#define PEMKO_TOOLS_COMMON_CALIBRATION_H

#include <array>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace pemko::tools {

struct Calibration {
  double fx = 0;
  double fy = 0;
  double cx = 0;
  double cy = 0;
  std::vector<double> distortion;
  cv::Size imageSize;  // 0 x 0 when the file does not give it
};

// False, and one line in `error`, for a file that cannot be read, lacks either matrix, or holds
// values that are not finite, focal lengths that are not positive or another number of
// distortion coefficients.
bool ReadCalibration(const std::string& path, Calibration& calibration, std::string& error);

// False, and one line in `error`, when the calibration names an image size other than `frame`.
bool MatchesFrameSize(const Calibration& calibration, cv::Size frame, std::string& error);

// The library's translations are in fifths of the black square's side; with the printed side
// in metres this gives metres.
std::array<double, 3> TranslationInMetres(const float* translation, double markerLength);

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_COMMON_CALIBRATION_H
