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
  cameraMatrix = detail::CameraMatrixHeader(cameraMatrixData);
  std::fill(distortionCoeffsData, distortionCoeffsData + detail::kMaxDistortionCoeffs, 0.0f);
  distortionCoeffs = detail::DistortionHeader(distortionCoeffsData);
}

namespace {

bool IsDistortionCount(size_t count) {
  return count == 0 || count == 4 || count == 5 || count == 8 || count == 12 || count == 14;
}

}  // namespace

// Stored as single-precision floats, as the focal factor's camera is.
bool Detector::SetCameraIntrinsics(double fx, double fy, double cx, double cy,
                                   const std::vector<double>& distortion) {
  const bool finite = std::isfinite(fx) && std::isfinite(fy) && std::isfinite(cx) &&
                      std::isfinite(cy) &&
                      std::all_of(distortion.begin(), distortion.end(),
                                  [](double d) { return std::isfinite(d); });
  if (!finite || !(fx > 0) || !(fy > 0) || !IsDistortionCount(distortion.size())) return false;
  const float intrinsics[9] = {static_cast<float>(fx), 0, static_cast<float>(cx),
                               0, static_cast<float>(fy), static_cast<float>(cy),
                               0, 0, 1};
  std::copy(intrinsics, intrinsics + 9, cameraMatrixData);
  std::fill(distortionCoeffsData, distortionCoeffsData + detail::kMaxDistortionCoeffs, 0.0f);
  std::transform(distortion.begin(), distortion.end(), distortionCoeffsData,
                 [](double d) { return static_cast<float>(d); });
  // No coefficients at all is the same camera as four zeros.
  const int count = distortion.empty() ? 4 : static_cast<int>(distortion.size());
  distortionCoeffs = detail::DistortionHeader(distortionCoeffsData, count);
  return true;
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

}  // namespace pemko
