#include "detector/camera_model.h"

#include <algorithm>
#include <cmath>

#include "detector/frame_limits.h"
#include "pemko.h"

namespace pemko {

namespace {

// The thresholds of SetResolutionAndFOV are given for a frame of this many pixels (1280 x 720).
constexpr double kReferencePixelCount = 1280.0 * 720.0;

}  // namespace

// The camera has square pixels, its principal point at the exact image centre and no lens
// distortion; `fov` is the focal length in image widths.
void Detector::SetCameraMatrix(int width, int height, double fov) {
  const float f = static_cast<float>(fov * width);
  const float cx = static_cast<float>(0.5 * width);
  const float cy = static_cast<float>(0.5 * height);
  const float intrinsics[9] = {f, 0, cx, 0, f, cy, 0, 0, 1};
  std::copy(intrinsics, intrinsics + 9, cameraMatrixData);
  cameraMatrix = CameraMatrixHeader(cameraMatrixData);
  std::fill(distortionCoeffsData, distortionCoeffsData + 4, 0.0f);
  distortionCoeffs = DistortionHeader(distortionCoeffsData);
}

// Every threshold, the edge length included, scales with the pixel count, not its square root.
void Detector::SetResolutionAndFOV(int width, int height, double fov, double minQuadArea,
                                   double minQuadEdgeLength) {
  if (!detail::IsAcceptedFrame(width, height, fov) || !std::isfinite(minQuadArea) ||
      !std::isfinite(minQuadEdgeLength)) {
    ForgetResolution();
    return;
  }
  const double scale = static_cast<double>(width) * height / kReferencePixelCount;
  maxSegmentDeviation = 8 * scale;
  shortSegmentLength = 16 * scale;
  Quad::minQuadArea = std::max(minQuadArea * scale, MinQuadAreaFloor);
  Quad::minQuadEdgeLength = std::max(minQuadEdgeLength * scale, MinQuadEdgeLengthFloor);
  imageSize = cvPoint(width, height);
  SetCameraMatrix(width, height, fov);
  CreateWorkingImages(width, height);
}

void Detector::SetResolutionAndLimits(int width, int height, double fov, double minQuadArea,
                                      double minQuadEdgeLength, double maxSegmentDeviation,
                                      double shortSegmentLength) {
  markers.clear();
  if (!detail::IsAcceptedFrame(width, height, fov) || !std::isfinite(minQuadArea) ||
      !std::isfinite(minQuadEdgeLength) || !std::isfinite(maxSegmentDeviation) ||
      !std::isfinite(shortSegmentLength)) {
    ForgetResolution();
    return;
  }
  this->maxSegmentDeviation = maxSegmentDeviation;
  this->shortSegmentLength = shortSegmentLength;
  const double area = std::max(minQuadArea, MinQuadAreaFloor);
  const double edge = std::max(minQuadEdgeLength, MinQuadEdgeLengthFloor);
  // A write of the value already there would still race with other detectors reading it.
  if (Quad::minQuadArea != area) Quad::minQuadArea = area;
  if (Quad::minQuadEdgeLength != edge) Quad::minQuadEdgeLength = edge;
  imageSize = cvPoint(width, height);
  SetCameraMatrix(width, height, fov);
  CreateWorkingImages(width, height);
}

const CvMat* Detector::GetCameraMatrix() const { return &cameraMatrix; }

const CvMat* Detector::GetDistortionCoeffs() const { return &distortionCoeffs; }

// Column-major, m[4 * column + row]. The depth entries m[10] and m[14] are the negatives of
// glFrustum's: the near plane maps to normalised depth +1 and the far plane to -1.
void Detector::GetOpenGlProjectionMtx(double* const m, float zNear, float zFar) const {
  const double fx = cameraMatrixData[0];
  const double fy = cameraMatrixData[4];
  const double cx = cameraMatrixData[2];
  const double cy = cameraMatrixData[5];
  const double w = imageSize.x;
  const double h = imageSize.y;
  const double n = zNear;
  const double fr = zFar;
  std::fill(m, m + 16, 0.0);
  m[0] = 2 * fx / w;
  m[5] = 2 * fy / h;
  m[8] = 1 - 2 * cx / w;
  m[9] = 2 * cy / h - 1;
  m[10] = (fr + n) / (fr - n);
  m[11] = -1;
  m[14] = 2 * fr * n / (fr - n);
}

}  // namespace pemko
