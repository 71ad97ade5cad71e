// Matrix headers of a detector's camera model over the detector's own arrays.
#ifndef PEMKO_DETECTOR_CAMERA_MODEL_H
#define PEMKO_DETECTOR_CAMERA_MODEL_H

#include <opencv2/core/core_c.h>

namespace pemko::detail {

// 3 x 3 CV_32FC1 over nine floats, row-major.
inline CvMat CameraMatrixHeader(float* data) { return cvMat(3, 3, CV_32FC1, data); }

// The most distortion coefficients OpenCV's camera model takes.
constexpr int kMaxDistortionCoeffs = 14;

// 1 x count CV_32FC1 over `count` floats; the focal factor's camera has four zeros.
inline CvMat DistortionHeader(float* data, int count = 4) {
  return cvMat(1, count, CV_32FC1, data);
}

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_CAMERA_MODEL_H
