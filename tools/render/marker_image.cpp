#include "render/marker_image.h"

#include "render/coverage.h"

namespace pemko::render {

cv::Mat1b MarkerImage(int id, int cellPixels, int marginCells) {
  const int cells = kMarkerCells + 2 * marginCells;
  cv::Mat1b image(cells * cellPixels, cells * cellPixels, uchar{255});
  for (const MarkerRegion& region : MarkerRegions(id, marginCells)) {
    if (!region.dark) continue;
    const CellRect& r = region.rect;
    const cv::Rect pixels(static_cast<int>((r.col0 + marginCells) * cellPixels),
                          static_cast<int>((r.row0 + marginCells) * cellPixels),
                          static_cast<int>((r.col1 - r.col0) * cellPixels),
                          static_cast<int>((r.row1 - r.row0) * cellPixels));
    image(pixels).setTo(0);
  }
  return image;
}

cv::Mat1b MarkerImageOfSide(int id, int sidePixels, int marginCells) {
  const int cells = kMarkerCells + 2 * marginCells;
  const double cell = static_cast<double>(sidePixels) / cells;
  // The picture spans [-0.5, side - 0.5] in pixel coordinates.
  auto pixel = [&](double c) { return (c + marginCells) * cell - 0.5; };
  CoverageLayer layer(cv::Rect(0, 0, sidePixels, sidePixels));
  for (const MarkerRegion& region : MarkerRegions(id, marginCells)) {
    const CellRect& r = region.rect;
    const Polygon quad = {{pixel(r.col0), pixel(r.row0)}, {pixel(r.col1), pixel(r.row0)},
                          {pixel(r.col1), pixel(r.row1)}, {pixel(r.col0), pixel(r.row1)}};
    layer.AddConvex(quad, region.dark ? 0.0f : 255.0f);
  }
  cv::Mat1f picture(sidePixels, sidePixels, 255.0f);
  layer.CompositeOnto(picture);
  cv::Mat1b image;
  picture.convertTo(image, CV_8U);
  return image;
}

}  // namespace pemko::render
