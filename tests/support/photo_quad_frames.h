// Two frames of a video that cuts from a marker to a photograph: the photograph with a marker
// pasted over one of its own candidate quads, then the photograph alone. The quad the detector
// finds in the photograph lies where the marker was, so nearness alone would take it for the
// marker.
#ifndef PEMKO_TESTS_SUPPORT_PHOTO_QUAD_FRAMES_H
#define PEMKO_TESTS_SUPPORT_PHOTO_QUAD_FRAMES_H

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pemko.h"
#include "render/background.h"
#include "support/contour_fixture.h"
#include "support/detector_access.h"

namespace pemko::test {

// A photograph of the shared data folder at a frame size.
struct PhotoCut {
  std::string name;
  std::string photo;
  cv::Size size;
};

inline void PrintTo(const PhotoCut& c, std::ostream* os) { *os << c.name; }

// Photographs whose centre crop at that size holds a quad of marker size on both paths.
inline std::vector<PhotoCut> PhotoCuts() {
  return {{"Butterfly1280x720", "butterfly.jpg", {1280, 720}},
          {"Checkerboard640x480", "right01.jpg", {640, 480}},
          {"Checkerboard1280x720", "right01.jpg", {1280, 720}},
          {"Checkerboard960x540", "right05.jpg", {960, 540}},
          {"Basketball800x600", "basketball1.png", {800, 600}},
          {"Aloe960x540", "aloeL.jpg", {960, 540}},
          {"Notes1280x720", "notes.png", {1280, 720}}};
}

// The photograph of the shared data folder (PEMKO_SHARED_DATA) scaled to cover the frame and
// cropped to it, 8-bit BGR; empty when the folder or the file is not there.
inline cv::Mat SharedPhotograph(const std::string& name, const cv::Size& size) {
  const char* shared = std::getenv("PEMKO_SHARED_DATA");
  if (shared == nullptr) return {};
  const cv::Mat picture =
      render::PhotoBackground(size, std::string(shared) + "/backgrounds/" + name);
  if (picture.empty()) return {};
  cv::Mat bgr;
  picture.convertTo(bgr, CV_8UC3);
  return bgr;
}

inline double ShortestEdge(const std::vector<cv::Point2f>& corners) {
  double shortest = HUGE_VAL;
  for (int k = 0; k < 4; ++k) {
    shortest = std::min(shortest, cv::norm(corners[k] - corners[(k + 1) % 4]));
  }
  return shortest;
}

// The corners of the largest candidate quad of the frame that could carry a readable marker: every
// edge at least `minEdge` pixels, a marker's white margin (a ninth of the side) inside the frame,
// and at most a tenth of the frame's area. Found by `detector`'s own candidate search.
inline std::optional<std::vector<cv::Point2f>> LargestMarkerSizedQuad(Detector& detector,
                                                                      const cv::Mat& frame,
                                                                      bool useSegments,
                                                                      double minEdge) {
  cv::Mat image = frame.clone();
  IplImage header = cvIplImage(image);
  const std::vector<Quad> quads =
      ContourFixture::QuadsOf(detail::QuadsInImage(detector, &header, useSegments));

  std::optional<std::vector<cv::Point2f>> best;
  double bestArea = 0;
  const cv::Rect2f inside(0, 0, static_cast<float>(frame.cols), static_cast<float>(frame.rows));
  for (const Quad& quad : quads) {
    std::vector<cv::Point2f> corners;
    for (int k = 0; k < 4; ++k) {
      corners.emplace_back(quad.GetCorner(k)->point.x, quad.GetCorner(k)->point.y);
    }
    const double area = cv::contourArea(corners);
    const double margin = ShortestEdge(corners) / 9 + 2;
    const bool fits = std::all_of(corners.begin(), corners.end(), [&](const cv::Point2f& p) {
      return p.x >= margin && p.y >= margin && p.x < inside.width - margin &&
             p.y < inside.height - margin;
    });
    if (fits && ShortestEdge(corners) >= minEdge && area <= frame.total() / 10.0 &&
        area > bestArea) {
      best = corners;
      bestArea = area;
    }
  }
  return best;
}

// The frame with marker `id` drawn so that its black square covers `corners` (clockwise on the
// image), with its white margin of one cell around it.
inline cv::Mat PasteMarker(const cv::Mat& frame, int id, const std::vector<cv::Point2f>& corners) {
  constexpr int kCell = 20;
  cv::Mat picture(11 * kCell, 11 * kCell, CV_8UC3, cv::Scalar::all(255));
  picture(cv::Rect(kCell, kCell, 9 * kCell, 9 * kCell)).setTo(cv::Scalar::all(0));
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      if (!MarkerCodes[id][r][c]) {
        picture(cv::Rect((c + 3) * kCell, (r + 3) * kCell, kCell, kCell))
            .setTo(cv::Scalar::all(255));
      }
    }
  }
  const std::vector<cv::Point2f> square = {
      {kCell, kCell}, {10 * kCell, kCell}, {10 * kCell, 10 * kCell}, {kCell, 10 * kCell}};
  const cv::Mat homography = cv::getPerspectiveTransform(square, corners);
  cv::Mat warped, coverage;
  cv::warpPerspective(picture, warped, homography, frame.size(), cv::INTER_LINEAR);
  cv::warpPerspective(cv::Mat(picture.size(), CV_32FC3, cv::Scalar::all(1)), coverage, homography,
                      frame.size(), cv::INTER_LINEAR);
  // The warp fades the picture out along its border as it fades the coverage.
  cv::Mat frameF, warpedF, result;
  frame.convertTo(frameF, CV_32FC3);
  warped.convertTo(warpedF, CV_32FC3);
  const cv::Mat uncovered = cv::Scalar::all(1) - coverage;
  cv::Mat(warpedF + frameF.mul(uncovered)).convertTo(result, CV_8UC3);
  return result;
}

inline std::vector<cv::Point2f> Shifted(std::vector<cv::Point2f> corners, cv::Point2f by) {
  for (cv::Point2f& p : corners) p += by;
  return corners;
}

}  // namespace pemko::test

#endif  // PEMKO_TESTS_SUPPORT_PHOTO_QUAD_FRAMES_H
