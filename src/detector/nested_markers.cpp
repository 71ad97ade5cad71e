#include "detector/nested_markers.h"

#include <cmath>
#include <cstddef>

namespace pemko::detail {

namespace {

// Which side of the line a->b the point p lies on: the sign of the cross product.
int SideOf(const CvPoint2D32f& a, const CvPoint2D32f& b, const CvPoint2D32f& p) {
  const double cross = (static_cast<double>(b.x) - a.x) * (static_cast<double>(p.y) - a.y) -
                       (static_cast<double>(b.y) - a.y) * (static_cast<double>(p.x) - a.x);
  return (cross > 0) - (cross < 0);
}

// Inside a convex outline a point lies on the same side of every edge.
bool InsideOutline(const CvPoint2D32f& p, const CvPoint2D32f outline[4]) {
  const int side = SideOf(outline[0], outline[1], p);
  if (side == 0) return false;
  for (int k = 1; k < 4; ++k) {
    if (SideOf(outline[k], outline[(k + 1) % 4], p) != side) return false;
  }
  return true;
}

double Area(const CvPoint2D32f c[4]) {
  double twice = 0;
  for (int k = 0; k < 4; ++k) {
    const CvPoint2D32f& a = c[k];
    const CvPoint2D32f& b = c[(k + 1) % 4];
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return std::abs(twice) / 2;
}

bool NestedInAnother(const std::vector<Marker>& markers, std::size_t i) {
  const double area = Area(markers[i].corners);
  for (std::size_t j = 0; j < markers.size(); ++j) {
    if (j != i && markers[j].id == markers[i].id && Area(markers[j].corners) > area &&
        CentreInsideOutline(markers[i].corners, markers[j].corners)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool CentreInsideOutline(const CvPoint2D32f inner[4], const CvPoint2D32f outer[4]) {
  CvPoint2D32f centre = cvPoint2D32f(0, 0);
  for (int k = 0; k < 4; ++k) {
    centre.x += inner[k].x / 4;
    centre.y += inner[k].y / 4;
  }
  return InsideOutline(centre, outer);
}

void DropNestedMarkers(std::vector<Marker>& markers) {
  // Decide on the whole list first, so that of three nested copies only the outermost stays.
  std::vector<bool> nested(markers.size());
  for (std::size_t i = 0; i < markers.size(); ++i) nested[i] = NestedInAnother(markers, i);

  std::size_t kept = 0;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    if (!nested[i]) {
      if (kept != i) markers[kept] = markers[i];
      ++kept;
    }
  }
  markers.erase(markers.begin() + static_cast<std::ptrdiff_t>(kept), markers.end());
}

}  // namespace pemko::detail
