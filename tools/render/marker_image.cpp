/*
 * Draws a marker as a grey image: MarkerImage paints the dark regions over a white ground, while
 * MarkerImageOfSide leaves the drawing to the library.
 */
#include "render/marker_image.h"

#include "pemko/detector.hpp"

namespace pemko::render {

cv::Mat1b MarkerImage(int id, int cellPixels, int marginCells) {
  const int cells = kMarkerCells + 2 * marginCells;
  cv::Mat1b image(cells * cellPixels, cells * cellPixels, uchar{255});
  for (const MarkerRegion& region : MarkerRegions(id, marginCells)) {
    if (!region.dark) continue;
    const CellRect& r = region.rect;
    // The margin shifts cell coordinates to the image's origin. With 10-pixel cells and a margin
    // of 2, the ring's top band [0, 9] x [0, 2] starts at (20, 20) and measures 90 x 20.
    const cv::Rect pixels(static_cast<int>((r.col0 + marginCells) * cellPixels),
                          static_cast<int>((r.row0 + marginCells) * cellPixels),
                          static_cast<int>((r.col1 - r.col0) * cellPixels),
                          static_cast<int>((r.row1 - r.row0) * cellPixels));
    image(pixels).setTo(0);
  }
  return image;
}

// The library's printable picture, so that the tools print exactly what it documents.
cv::Mat1b MarkerImageOfSide(int id, int sidePixels, int marginCells) {
  return pemko::markerImage(id, sidePixels, marginCells);
}

}  // namespace pemko::render
