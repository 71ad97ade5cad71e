// Frames drawn from fuzz data: a background, then shapes the detector reacts to (dark quads,
// markers of every id on arbitrary corners, one-pixel checkerboards, lines, noise), so that
// short inputs reach quad assembly, code reading, pose and tracking and not only the threshold.
#ifndef PEMKO_FUZZ_FUZZ_FRAMES_H
#define PEMKO_FUZZ_FUZZ_FRAMES_H

#include <fuzzer/FuzzedDataProvider.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "pemko.h"

namespace pemko::fuzz {

// A point of the frame or somewhat beyond its border.
inline cv::Point PointNear(FuzzedDataProvider& data, const cv::Size& size) {
  const int x = data.ConsumeIntegralInRange<int>(-size.width / 2, size.width + size.width / 2);
  const int y = data.ConsumeIntegralInRange<int>(-size.height / 2, size.height + size.height / 2);
  return {x, y};
}

inline std::array<cv::Point2f, 4> QuadNear(FuzzedDataProvider& data, const cv::Size& size) {
  std::array<cv::Point2f, 4> corners;
  for (cv::Point2f& c : corners) c = PointNear(data, size);
  return corners;
}

// The point at (u, v) of the unit square mapped bilinearly onto the quad.
inline cv::Point Bilinear(const std::array<cv::Point2f, 4>& q, float u, float v) {
  const cv::Point2f top = q[0] + u * (q[1] - q[0]);
  const cv::Point2f bottom = q[3] + u * (q[2] - q[3]);
  const cv::Point2f p = top + v * (bottom - top);
  return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
}

// A printed marker: a white margin of one cell, the two-cell black ring and the 5 x 5 code,
// each cell filled as the quad its corners map to.
inline void DrawMarker(cv::Mat& image, int id, const std::array<cv::Point2f, 4>& quad) {
  constexpr int kCells = 11;
  for (int r = 0; r < kCells; ++r) {
    for (int c = 0; c < kCells; ++c) {
      const bool margin = r == 0 || c == 0 || r == kCells - 1 || c == kCells - 1;
      const bool ring = !margin && (r < 3 || c < 3 || r > kCells - 4 || c > kCells - 4);
      const bool dark = !margin && (ring || MarkerCodes[id][r - 3][c - 3]);
      const float u0 = static_cast<float>(c) / kCells, u1 = static_cast<float>(c + 1) / kCells;
      const float v0 = static_cast<float>(r) / kCells, v1 = static_cast<float>(r + 1) / kCells;
      const cv::Point cell[4] = {Bilinear(quad, u0, v0), Bilinear(quad, u1, v0),
                                 Bilinear(quad, u1, v1), Bilinear(quad, u0, v1)};
      cv::fillConvexPoly(image, cell, 4, cv::Scalar::all(dark ? 0 : 255));
    }
  }
}

// A marker turned by any angle about a centre in the frame, each corner moved a little, so that
// its outline is a plausible view of a printed square: most of these are found and decoded.
inline std::array<cv::Point2f, 4> PlacedQuad(FuzzedDataProvider& data, const cv::Size& size) {
  const cv::Point2f centre(data.ConsumeIntegralInRange<int>(0, size.width),
                           data.ConsumeIntegralInRange<int>(0, size.height));
  const int largest = std::max(8, std::min(size.width, size.height) / 2);
  const float half = static_cast<float>(data.ConsumeIntegralInRange<int>(6, largest));
  const float angle = data.ConsumeIntegral<unsigned char>() * 6.2831853f / 256;
  const cv::Point2f along(std::cos(angle), std::sin(angle));
  const cv::Point2f across(-along.y, along.x);
  const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  std::array<cv::Point2f, 4> corners;
  for (int k = 0; k < 4; ++k) {
    const float jitter = half / 4;
    const cv::Point2f shift(data.ConsumeFloatingPointInRange<float>(-jitter, jitter),
                            data.ConsumeFloatingPointInRange<float>(-jitter, jitter));
    corners[k] = centre + half * (signs[k][0] * along + signs[k][1] * across) + shift;
  }
  return corners;
}

inline void DrawShape(FuzzedDataProvider& data, cv::Mat& image) {
  const cv::Size size = image.size();
  switch (data.ConsumeIntegralInRange<int>(0, 6)) {
    case 6:
      DrawMarker(image, data.ConsumeIntegralInRange<int>(0, 7), PlacedQuad(data, size));
      break;
    case 0: {
      const std::array<cv::Point2f, 4> q = QuadNear(data, size);
      const cv::Point corners[4] = {q[0], q[1], q[2], q[3]};
      cv::fillPoly(image, std::vector<std::vector<cv::Point>>{{corners, corners + 4}},
                   cv::Scalar::all(data.ConsumeIntegral<unsigned char>()));
      break;
    }
    case 1:
    case 2:
      DrawMarker(image, data.ConsumeIntegralInRange<int>(0, 7), QuadNear(data, size));
      break;
    case 3: {
      const cv::Rect area(PointNear(data, size), PointNear(data, size));
      const cv::Rect inside = area & cv::Rect(0, 0, size.width, size.height);
      for (int y = inside.y; y < inside.y + inside.height; ++y)
        for (int x = inside.x; x < inside.x + inside.width; ++x)
          image.at<cv::Vec3b>(y, x) = cv::Vec3b::all((x + y) % 2 ? 255 : 0);
      break;
    }
    case 4:
      cv::line(image, PointNear(data, size), PointNear(data, size),
               cv::Scalar::all(data.ConsumeIntegral<unsigned char>()),
               data.ConsumeIntegralInRange<int>(1, 12));
      break;
    default: {
      // Raw bytes over the image, from a fuzzed offset, as sensor noise or garbage would be.
      const std::vector<unsigned char> bytes = data.ConsumeBytes<unsigned char>(
          data.ConsumeIntegralInRange<std::size_t>(0, image.total() * 3));
      const std::size_t start = data.ConsumeIntegralInRange<std::size_t>(0, image.total() * 3);
      for (std::size_t i = 0; i < bytes.size() && start + i < image.total() * 3; ++i)
        image.data[start + i] = bytes[i];
      break;
    }
  }
}

// A BGR frame of the size with up to 12 shapes on a uniform background.
inline cv::Mat DrawFrame(FuzzedDataProvider& data, const cv::Size& size) {
  cv::Mat image(size, CV_8UC3, cv::Scalar::all(data.ConsumeIntegral<unsigned char>()));
  const int shapes = data.ConsumeIntegralInRange<int>(0, 12);
  for (int s = 0; s < shapes && data.remaining_bytes() > 0; ++s) DrawShape(data, image);
  return image;
}

// Settings callers might pass, plausible and hostile.
inline double SettingValue(FuzzedDataProvider& data, double plausible) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double table[] = {plausible,
                          plausible * 0.5,
                          plausible * 2,
                          0.0,
                          -0.0,
                          -1.0,
                          -plausible,
                          1e-30,
                          1e30,
                          std::numeric_limits<double>::quiet_NaN(),
                          kInf,
                          -kInf,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::denorm_min()};
  const std::size_t pick = data.ConsumeIntegralInRange<std::size_t>(0, std::size(table));
  if (pick < std::size(table)) return table[pick];
  return data.ConsumeFloatingPoint<double>();
}

}  // namespace pemko::fuzz

#endif  // PEMKO_FUZZ_FUZZ_FRAMES_H
