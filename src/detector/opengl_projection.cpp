// OpenGL projection matrices from the detector's camera matrix, column-major, m[4 * column + row],
// for eye coordinates as GetOpenGlMatrix(m, true) gives them (y up, z backward). Both read the
// focal lengths and the principal point from the camera matrix, so they follow any camera model.
//
// A pinhole camera maps the eye point (x, y, z), z < 0, to the pixel u = fx x / -z + cx,
// v = -fy y / -z + cy (OpenCV's pixel coordinates: the centre of pixel (i, j) at (i, j), y down).
// OpenGL's viewport puts normalised x = -1 at the left edge of the frame and the centre of pixel
// column i at normalised 2 (i + 1/2) / w - 1; rows alike, counted from the bottom.
#include <algorithm>

#include "pemko.h"

namespace pemko {

namespace {

struct Intrinsics {
  double fx, fy, cx, cy, w, h;
};

Intrinsics IntrinsicsOf(const float* cameraMatrixData, const CvPoint& imageSize) {
  return {cameraMatrixData[0], cameraMatrixData[4], cameraMatrixData[2], cameraMatrixData[5],
          static_cast<double>(imageSize.x), static_cast<double>(imageSize.y)};
}

// The x and y rows of both projections; `centreShift` (pixels) is added to the principal point.
void WriteImageRows(const Intrinsics& k, double centreShift, double* m) {
  m[0] = 2 * k.fx / k.w;
  m[5] = 2 * k.fy / k.h;
  m[8] = 1 - 2 * (k.cx + centreShift) / k.w;
  m[9] = 2 * (k.cy + centreShift) / k.h - 1;
  m[11] = -1;
}

}  // namespace

// Pixel u lands at normalised 2 u / w - 1: the left edge of pixel column u, half a pixel left of
// its centre (and, on rows, half a pixel up). The depth entries are the negatives of glFrustum's:
// the near plane maps to normalised depth +1 and the far plane to -1.
void Detector::GetOpenGlProjectionMtx(double* const m, float zNear, float zFar) const {
  const double n = zNear;
  const double f = zFar;
  std::fill(m, m + 16, 0.0);
  WriteImageRows(IntrinsicsOf(cameraMatrixData, imageSize), 0.0, m);
  m[10] = (f + n) / (f - n);
  m[14] = 2 * f * n / (f - n);
}

// Pixel u lands at normalised 2 (u + 1/2) / w - 1, the centre of its pixel column; glFrustum's
// depth: near -> -1, far -> +1.
void Detector::GetPixelCentredProjection(double* m, float zNear, float zFar) const {
  const double n = zNear;
  const double f = zFar;
  std::fill(m, m + 16, 0.0);
  WriteImageRows(IntrinsicsOf(cameraMatrixData, imageSize), 0.5, m);
  m[10] = -(f + n) / (f - n);
  m[14] = -2 * f * n / (f - n);
}

}  // namespace pemko
