/*
 * Computes how much of a pixel a polygon covers by exact clipping, with pixel centres at whole
 * coordinates. CoverageLayer gathers area and area times grey level for the polygons of one print,
 * then blends the sum onto the frame in a single step. Blending polygon by polygon would let the
 * background shine through where two of them share a pixel. TouchedPixels gives a rectangle that
 * can bound such a layer.
 */
#include "render/coverage.h"

#include <algorithm>
#include <cmath>

namespace pemko::render {
namespace {

// Sutherland-Hodgman against one axis-parallel half-plane: keeps the points whose coordinate
// `axis` (0 = x, 1 = y) is at most `limit` when `keepBelow`, at least `limit` otherwise.
void ClipAxis(const Polygon& in, int axis, double limit, bool keepBelow, Polygon& out) {
  out.clear();
  const size_t n = in.size();
  auto coord = [axis](const cv::Point2d& p) { return axis == 0 ? p.x : p.y; };
  auto inside = [&](const cv::Point2d& p) {
    return keepBelow ? coord(p) <= limit : coord(p) >= limit;
  };
  for (size_t i = 0; i < n; ++i) {
    const cv::Point2d& a = in[i];
    const cv::Point2d& b = in[(i + 1) % n];
    const bool aIn = inside(a);
    const bool bIn = inside(b);
    if (aIn) out.push_back(a);
    if (aIn != bIn) {
      // One end is inside and the other is not, so the divisor is not 0. From 2 to 6 with limit 3,
      // t is 0.25. The cut's coordinate is then set to limit itself, which removes the rounding of
      // the interpolation.
      const double t = (limit - coord(a)) / (coord(b) - coord(a));
      cv::Point2d cut = a + t * (b - a);
      (axis == 0 ? cut.x : cut.y) = limit;
      out.push_back(cut);
    }
  }
}

void XRange(const Polygon& polygon, double& lo, double& hi) {
  lo = hi = polygon.front().x;
  for (const cv::Point2d& p : polygon) {
    lo = std::min(lo, p.x);
    hi = std::max(hi, p.x);
  }
}

}  // namespace

// Shoelace formula; the absolute value makes the winding direction irrelevant, and fewer than
// three points give 0.
double PolygonArea(const Polygon& polygon) {
  double twice = 0;
  const size_t n = polygon.size();
  for (size_t i = 0; i < n; ++i) {
    const cv::Point2d& a = polygon[i];
    const cv::Point2d& b = polygon[(i + 1) % n];
    twice += a.x * b.y - a.y * b.x;
  }
  return std::abs(twice) / 2;
}

double PixelCoverage(const Polygon& polygon, int x, int y) {
  Polygon a, b;
  // The two buffers take turns because ClipAxis clears its output first, so input and output must
  // be different polygons.
  ClipAxis(polygon, 0, x - 0.5, false, a);
  ClipAxis(a, 0, x + 0.5, true, b);
  ClipAxis(b, 1, y - 0.5, false, a);
  ClipAxis(a, 1, y + 0.5, true, b);
  return b.size() < 3 ? 0.0 : PolygonArea(b);
}

CoverageLayer::CoverageLayer(const cv::Rect& area)
    : area_(area),
      coverage_(cv::Mat1f::zeros(area.height, area.width)),
      weighted_(cv::Mat1f::zeros(area.height, area.width)) {}

// Polygons added to one layer should tile without overlapping, since their areas are simply
// summed.
void CoverageLayer::AddConvex(const Polygon& polygon, float level) {
  if (polygon.size() < 3 || area_.empty()) return;
  double top = polygon.front().y, bottom = top;
  for (const cv::Point2d& p : polygon) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  // Row y spans y - 0.5 to y + 0.5: a top at 10.2 gives ceil(9.7) = 10, the row from 9.5 to 10.5.
  const int y0 = std::max(area_.y, static_cast<int>(std::ceil(top - 0.5)));
  const int y1 = std::min(area_.y + area_.height - 1, static_cast<int>(std::floor(bottom + 0.5)));
  Polygon upper, band, left;
  for (int y = y0; y <= y1; ++y) {
    ClipAxis(polygon, 1, y - 0.5, false, upper);
    ClipAxis(upper, 1, y + 0.5, true, band);
    if (band.size() < 3) continue;
    double lo, hi;
    XRange(band, lo, hi);
    const double bandArea = PolygonArea(band);
    const int x0 = std::max(area_.x, static_cast<int>(std::ceil(lo - 0.5)));
    const int x1 = std::min(area_.x + area_.width - 1, static_cast<int>(std::floor(hi + 0.5)));
    // A(X), the band's area left of x = X, rises across the band; a pixel gets the increment
    // over its own column.
    auto areaLeftOf = [&](double limit) {
      if (limit <= lo) return 0.0;
      if (limit >= hi) return bandArea;
      ClipAxis(band, 0, limit, true, left);
      return left.size() < 3 ? 0.0 : PolygonArea(left);
    };
    float* coverage = coverage_.ptr<float>(y - area_.y);
    float* weighted = weighted_.ptr<float>(y - area_.y);
    // Not 0 when the band starts left of the layer; the part outside is thus kept out of the first
    // pixel.
    double before = areaLeftOf(x0 - 0.5);
    for (int x = x0; x <= x1; ++x) {
      const double after = areaLeftOf(x + 0.5);
      const float a = static_cast<float>(after - before);
      before = after;
      // A pixel split 0.3 at level 20 and 0.7 at level 235 collects coverage 1 and weight 170.5.
      coverage[x - area_.x] += a;
      weighted[x - area_.x] += a * level;
    }
  }
}

// Expects a float frame that contains the layer's area, as nothing is clipped here.
void CoverageLayer::CompositeOnto(cv::Mat& frame) const {
  const int channels = frame.channels();
  for (int r = 0; r < area_.height; ++r) {
    const float* coverage = coverage_.ptr<float>(r);
    const float* weighted = weighted_.ptr<float>(r);
    float* out = frame.ptr<float>(area_.y + r) + area_.x * channels;
    for (int c = 0; c < area_.width; ++c) {
      // Coverage 0.25 at level 20 over a background of 128 gives 128 * 0.75 + 5 = 101. The min
      // stops rounding just above 1 from making keep negative.
      const float keep = 1.0f - std::min(1.0f, coverage[c]);
      for (int ch = 0; ch < channels; ++ch, ++out) *out = *out * keep + weighted[c];
    }
  }
}

cv::Rect TouchedPixels(const Polygon& points, const cv::Size& frame) {
  double x0 = points.front().x, x1 = x0, y0 = points.front().y, y1 = y0;
  for (const cv::Point2d& p : points) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  // Keep the bounds in int range for points far off the frame.
  auto clampedFloor = [](double v, int hi) {
    return static_cast<int>(std::floor(std::clamp(v, -1.0, static_cast<double>(hi))));
  };
  // The bounds are generous: x from 10.2 to 12.4 gives columns 9 to 13, though the points lie in
  // 10 to 12.
  const int left = clampedFloor(x0 - 0.5, frame.width);
  const int right = clampedFloor(x1 + 1.5, frame.width);
  const int up = clampedFloor(y0 - 0.5, frame.height);
  const int down = clampedFloor(y1 + 1.5, frame.height);
  // Points wholly left of the frame clamp to column -1, and those far right to column width; both
  // intersect to an empty rectangle, which AddConvex skips.
  return cv::Rect(left, up, right - left + 1, down - up + 1) & cv::Rect({0, 0}, frame);
}

}  // namespace pemko::render
