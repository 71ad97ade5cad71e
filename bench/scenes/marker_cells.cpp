/*
 * Produces each marker kind's black square as a small matrix with one pixel per cell. MarkerCells
 * picks the source: the renderer's own grid for pemko, OpenCV's dictionary for ArUco, and the
 * apriltag library's image with its white border cropped off.
 */
#include "scenes/marker_cells.h"

#include <apriltag/apriltag.h>
#include <apriltag/tag36h11.h>

#include <opencv2/aruco.hpp>

#include <memory>

#include "render/cell_grid.h"

namespace pemko::bench {

namespace {

cv::Mat1b ArucoCells(int id) {
  const cv::Ptr<cv::aruco::Dictionary> dictionary =
      cv::aruco::getPredefinedDictionary(cv::aruco::DICT_4X4_50);
  cv::Mat cells;
  // Six pixels for four bits plus a one-cell ring on both sides makes each cell exactly one pixel.
  cv::aruco::drawMarker(dictionary, id, 6, cells, 1);
  return cells;
}

// apriltag_to_image draws the tag with its one-cell white border; the black square is the
// width_at_border cells in the middle.
cv::Mat1b AprilTagCells(int id) {
  std::unique_ptr<apriltag_family_t, void (*)(apriltag_family_t*)> family(tag36h11_create(),
                                                                          tag36h11_destroy);
  std::unique_ptr<image_u8_t, void (*)(image_u8_t*)> image(apriltag_to_image(family.get(), id),
                                                          image_u8_destroy);
  // For tag36h11 this is (10 - 8) / 2 = 1 cell.
  const int border = (family->total_width - family->width_at_border) / 2;
  const cv::Mat whole(image->height, image->width, CV_8UC1, image->buf,
                      static_cast<size_t>(image->stride));
  // The matrix only wraps the library's buffer, which is freed on return, so the crop must be
  // cloned.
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

cv::Mat1b MarkerCells(MarkerKind kind, int id) {
  switch (kind) {
    case MarkerKind::Pemko: return render::PemkoCells(id);
    case MarkerKind::Aruco: return ArucoCells(id);
    case MarkerKind::AprilTag: return AprilTagCells(id);
  }
  return {};
}

}  // namespace pemko::bench
