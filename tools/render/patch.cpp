#include "render/patch.h"

#include <algorithm>

namespace pemko::render {
namespace {

CellRect Normalised(double c0, double r0, double c1, double r1) {
  return {std::min(c0, c1), std::min(r0, r1), std::max(c0, c1), std::max(r0, r1)};
}

double Inwards(double coordinate) { return coordinate < kMarkerCells / 2.0 ? 1.0 : -1.0; }

std::vector<CellRect> EdgeRects(int k, double fraction, double margin) {
  const cv::Point2d a = CornerCell(k);
  const cv::Point2d b = CornerCell((k + 1) % 4);
  const double half = fraction * kMarkerCells / 2;
  const double middle = kMarkerCells / 2.0;
  if (a.x == b.x) {
    // A vertical edge at column a.x: hide rows around the middle, across from the margin to the
    // inner edge of the frame ring.
    const double in = Inwards(a.x);
    return {Normalised(a.x - in * margin, middle - half, a.x + in * kFrameCells, middle + half)};
  }
  const double in = Inwards(a.y);
  return {Normalised(middle - half, a.y - in * margin, middle + half, a.y + in * kFrameCells)};
}

std::vector<CellRect> CornerRects(int k, double fraction, double margin) {
  const cv::Point2d corner = CornerCell(k);
  const double inCol = Inwards(corner.x);
  const double inRow = Inwards(corner.y);
  const double length = fraction * kMarkerCells;
  const double depth = std::min(length, static_cast<double>(kFrameCells));
  // In local distances (u along the row, v along the column, both inwards from the corner):
  // the corner square [-margin, depth]^2 and, when the hidden stretches run on past the frame
  // ring's depth, a strip along each edge.
  auto rect = [&](double u0, double v0, double u1, double v1) {
    return Normalised(corner.x + inCol * u0, corner.y + inRow * v0, corner.x + inCol * u1,
                      corner.y + inRow * v1);
  };
  std::vector<CellRect> rects = {rect(-margin, -margin, depth, depth)};
  if (length > depth) {
    rects.push_back(rect(depth, -margin, length, depth));
    rects.push_back(rect(-margin, depth, depth, length));
  }
  return rects;
}

}  // namespace

std::vector<CellRect> PatchRects(const Patch& patch, int marginCells) {
  const double fraction = std::clamp(patch.fraction, 0.0, 1.0);
  if (fraction == 0.0 || patch.kind == PatchKind::Highlight) return {};
  const int k = ((patch.index % 4) + 4) % 4;
  return patch.kind == PatchKind::Edge ? EdgeRects(k, fraction, marginCells)
                                       : CornerRects(k, fraction, marginCells);
}

}  // namespace pemko::render
