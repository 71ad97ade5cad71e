/*
 * Builds the marker squares as grey textures in two steps: a grid with one pixel per cell, then an
 * enlargement by a whole factor. MarkerTexture chooses the grid function for the kind and passes
 * its result to CellsToPixels, which takes the size from the grid itself.
 */
#include "scenes/marker_textures.h"

#include <apriltag/apriltag.h>
#include <apriltag/tag36h11.h>

#include <opencv2/aruco.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

#include "pemko.h"

namespace pemko::bench {

namespace {

cv::Mat CellsToPixels(const cv::Mat& cells, int cellPixels) {
  cv::Mat texture;
  // Nearest-neighbour keeps cell edges sharp and adds no grey levels: 9 cells at 10 pixels each
  // give 90 x 90, still only 0 and 255.
  cv::resize(cells, texture, cells.size() * cellPixels, 0, 0, cv::INTER_NEAREST);
  return texture;
}

// The offset of 2 puts the code in rows and columns 2 to 6, leaving 0, 1, 7 and 8 black as the
// ring. A nonzero code entry is a dark cell. The id indexes MarkerCodes unchecked, so it must be a
// valid one.
cv::Mat PemkoCells(int id) {
  cv::Mat cells(9, 9, CV_8UC1, cv::Scalar(0));
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 5; ++col)
      cells.at<uchar>(row + 2, col + 2) = MarkerCodes[id][row][col] ? 0 : 255;
  return cells;
}

cv::Mat ArucoCells(int id) {
  const cv::Ptr<cv::aruco::Dictionary> dictionary =
      cv::aruco::getPredefinedDictionary(cv::aruco::DICT_4X4_50);
  cv::Mat cells;
  cv::aruco::drawMarker(dictionary, id, 6, cells, 1);
  return cells;
}

// apriltag_to_image draws the tag with its one-cell white border; the black square is the
// width_at_border cells in the middle.
cv::Mat AprilTagCells(int id) {
  std::unique_ptr<apriltag_family_t, void (*)(apriltag_family_t*)> family(tag36h11_create(),
                                                                          tag36h11_destroy);
  std::unique_ptr<image_u8_t, void (*)(image_u8_t*)> image(apriltag_to_image(family.get(), id),
                                                          image_u8_destroy);
  const int border = (family->total_width - family->width_at_border) / 2;
  const cv::Mat whole(image->height, image->width, CV_8UC1, image->buf,
                      static_cast<size_t>(image->stride));
  // Cloned because the pixels belong to the image that is destroyed when this function returns.
  return whole(cv::Rect(border, border, family->width_at_border, family->width_at_border)).clone();
}

}  // namespace

const char* KindName(MarkerKind kind) {
  switch (kind) {
    case MarkerKind::Pemko: return "pemko";
    case MarkerKind::Aruco: return "aruco";
    case MarkerKind::AprilTag: return "apriltag";
  }
  return "";
}

// These numbers are kept by hand and must match the grids built above.
int CellsAcross(MarkerKind kind) {
  switch (kind) {
    case MarkerKind::Pemko: return 9;
    case MarkerKind::Aruco: return 6;
    case MarkerKind::AprilTag: return 8;
  }
  return 0;
}

cv::Mat MarkerTexture(MarkerKind kind, int id, int cellPixels) {
  switch (kind) {
    case MarkerKind::Pemko: return CellsToPixels(PemkoCells(id), cellPixels);
    case MarkerKind::Aruco: return CellsToPixels(ArucoCells(id), cellPixels);
    case MarkerKind::AprilTag: return CellsToPixels(AprilTagCells(id), cellPixels);
  }
  return {};
}

}  // namespace pemko::bench
