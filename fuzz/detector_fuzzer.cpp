// Detection and tracking on a detector made by any of its constructors, with plausible and
// hostile settings (0, negative, NaN, +-inf focal factors and thresholds), on drawn frames of any
// aspect, with and without drawing. Found markers must have an id of 0..7 and finite corners and
// matrices.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz_frames.h"
#include "pemko.h"

namespace {

using pemko::Detector;
using pemko::fuzz::SettingValue;

std::unique_ptr<Detector> MakeDetector(FuzzedDataProvider& data, const cv::Size& size) {
  switch (data.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: {
      auto detector = std::make_unique<Detector>();
      const double fov = SettingValue(data, 0.86);
      const double area = SettingValue(data, 400);
      const double edge = SettingValue(data, 10);
      detector->SetResolutionAndFOV(size.width, size.height, fov, area, edge);
      return detector;
    }
    case 1:
      return std::make_unique<Detector>(size.width, size.height, SettingValue(data, 0.86));
    default: {
      const double fov = SettingValue(data, 0.86);
      const double area = SettingValue(data, 400);
      const double edge = SettingValue(data, 10);
      const double deviation = SettingValue(data, 8);
      const double shortLength = SettingValue(data, 16);
      const int cellSize = data.ConsumeIntegralInRange<int>(1, 16);
      const double shortAngle = SettingValue(data, 45);
      const double longAngle = SettingValue(data, 15);
      return std::make_unique<Detector>(size.width, size.height, fov, area, edge, deviation,
                                        shortLength, cellSize, shortAngle, longAngle);
    }
  }
}

void CheckMarkers(const Detector& detector) {
  for (unsigned int i = 0; i < detector.GetCountOfMarkersFound(); ++i) {
    const pemko::Marker& marker = detector.GetMarker(i);
    if (marker.id < 0 || marker.id > 7) std::abort();
    for (const CvPoint2D32f& c : marker.corners)
      if (!std::isfinite(c.x) || !std::isfinite(c.y)) std::abort();
    double matrix[16];
    marker.GetOpenGlMatrix(matrix, true);
    for (double v : matrix)
      if (!std::isfinite(v)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  // The class-wide quad thresholds as a fresh process has them, so that an input replays alike.
  pemko::Quad::minQuadArea = 1000;
  pemko::Quad::minQuadEdgeLength = 35;
  // Any aspect, from one pixel wide to 2000 tall, kept small enough to run quickly.
  int width = data.ConsumeIntegralInRange<int>(1, 2000);
  int height = data.ConsumeIntegralInRange<int>(1, 2000);
  while (std::int64_t{width} * height > 20000) (width > height ? width : height) /= 2;
  const cv::Size frameSize(width, height);
  std::unique_ptr<Detector> detector = MakeDetector(data, frameSize);

  const int frames = data.ConsumeIntegralInRange<int>(1, 3);
  for (int f = 0; f < frames && data.remaining_bytes() > 0; ++f) {
    cv::Mat image = pemko::fuzz::DrawFrame(data, frameSize);
    IplImage header = cvIplImage(image);
    const bool useSegments = data.ConsumeBool();
    const bool draw = data.ConsumeBool();
    if (data.ConsumeBool()) {
      detector->DetectMarkers(&header, useSegments, draw);
    } else {
      const double keep = SettingValue(data, 0.03);
      const double update = SettingValue(data, 0.2);
      detector->DetectTrackMarkers(&header, useSegments, keep, update, draw);
    }
    CheckMarkers(*detector);
    if (data.ConsumeBool()) detector = std::make_unique<Detector>(*detector);
  }
  double projection[16];
  detector->GetOpenGlProjectionMtx(projection, 0.1f, 100.0f);
  return 0;
}
