/*
 * Pushes the four edge lines of a traced quad outwards and intersects neighbouring lines to get
 * the outline's corners. For a square traced from (0, 0) to (10, 10) each line moves by 0.5, and
 * corner 0 lands on (-0.5, -0.5).
 */
#include "marker/traced_outline.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace pemko {

namespace {

struct Line {
  cv::Point2d point;
  cv::Point2d direction;  // unit
};

}  // namespace

void CornersOnTheOutline(const CvPoint2D32f traced[4], CvPoint2D32f outline[4]) {
  cv::Point2d c[4];
  for (int k = 0; k < 4; ++k) c[k] = {traced[k].x, traced[k].y};
  const cv::Point2d centre = (c[0] + c[1] + c[2] + c[3]) / 4;
  // Filled first, so that an early return or a skipped corner leaves the traced value.
  std::copy(traced, traced + 4, outline);
  Line lines[4];
  for (int k = 0; k < 4; ++k) {
    const cv::Point2d a = c[k];
    const cv::Point2d b = c[(k + 1) % 4];
    const double length = cv::norm(b - a);
    // Written as a negation so that a NaN length returns too.
    if (!(length > 0)) return;
    const cv::Point2d direction = (b - a) / length;
    cv::Point2d normal(-direction.y, direction.x);
    // The normal must point away from the centre whichever way round the corners run; otherwise
    // the quad would shrink.
    if (normal.dot((a + b) / 2 - centre) < 0) normal = -normal;
    // A boundary pixel's centre lies up to its extent across the edge inside it, evenly spread.
    const double shift = std::max(std::abs(normal.x), std::abs(normal.y)) / 2;
    lines[k] = {a + normal * shift, direction};
  }
  for (int k = 0; k < 4; ++k) {
    const Line& in = lines[(k + 3) % 4];
    const Line& out = lines[k];
    const double det = in.direction.x * out.direction.y - in.direction.y * out.direction.x;
    if (std::abs(det) < 1e-9) continue;
    const cv::Point2d d = out.point - in.point;
    const double t = (d.x * out.direction.y - d.y * out.direction.x) / det;
    const cv::Point2d corner = in.point + in.direction * t;
    outline[k] = cvPoint2D32f(corner.x, corner.y);
  }
}

}  // namespace pemko
