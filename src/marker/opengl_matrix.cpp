#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "pemko.h"

namespace pemko {

void Marker::GetOpenGlMatrix(double* matrix, bool flipYZ) const {
  float rotationData[9];
  CvMat rotationHeader = cvMat(3, 3, CV_32FC1, rotationData);
  cv::Mat rotation = cv::cvarrToMat(&rotationHeader);
  cv::Rodrigues(cv::cvarrToMat(rotationVector), rotation);

  // Negating rows 1 and 2 turns OpenCV's camera axes (y down, z forward) into OpenGL's eye
  // axes (y up, z backward).
  const double flip = flipYZ ? -1.0 : 1.0;
  const double rowSign[3] = {1.0, flip, flip};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      matrix[4 * column + row] = rowSign[row] * static_cast<double>(rotationData[3 * row + column]);
    }
    matrix[12 + row] =
        rowSign[row] * static_cast<double>(CV_MAT_ELEM(*translationVector, float, row, 0));
    matrix[4 * row + 3] = 0.0;
  }
  matrix[15] = 1.0;
}

}  // namespace pemko
