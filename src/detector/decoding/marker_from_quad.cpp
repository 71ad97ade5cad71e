// Code reading: a candidate quad becomes a marker when its code is valid.
#include "detector/decoding/decoding.h"

namespace pemko {

bool Detector::TryMarkerFromQuad(const Quad* quad) {
  CvPoint2D32f quadPoints[4];
  for (int k = 0; k < 4; ++k) quadPoints[k] = quad->GetCorner(k)->point;

  bool grid[5][5];
  detail::ReadCodeGrid(grayImage, quadPoints, codeImage, codeCorners, codeCellSize, grid);
  detail::EdgeOrientations edges = detail::ReadEdgeOrientations(grid);
  if (!CheckOrientationValidityAndCorrect(edges.top, edges.right, edges.bottom, edges.left)) {
    return false;
  }
  const int id = ReadCodeAndCheckValidity(grid, edges.top);
  if (id < 0) return false;

  if (cornerRefinement) {
    Quad refined = *quad;
    refined.RefineCornersOnImage(grayImage, &cameraMatrix, &distortionCoeffs);
    for (int k = 0; k < 4; ++k) quadPoints[k] = refined.GetCorner(k)->point;
  }
  CvPoint2D32f markerCorners[4];
  detail::MarkerCornersFromQuad(quadPoints, edges.top, markerCorners);
  markers.emplace_back(id, markerCorners, &cameraMatrix, &distortionCoeffs, poseSelection);
  return true;
}

bool Detector::CheckOrientationValidityAndCorrect(EdgeOrientation& top, EdgeOrientation& right,
                                                  EdgeOrientation& bottom,
                                                  EdgeOrientation& left) const {
  return detail::CorrectOrientation(top, right, bottom, left);
}

int Detector::ReadCodeAndCheckValidity(bool grid[5][5], EdgeOrientation top) const {
  return detail::MatchCode(grid, top);
}

}  // namespace pemko
