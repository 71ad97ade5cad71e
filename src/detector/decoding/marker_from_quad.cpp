// Code reading: a candidate quad becomes a marker when its code is valid.
#include "detector/decoding/decoding.h"

#include "marker/marker_access.h"
#include "marker/pose_selection.h"

namespace pemko {

namespace {

constexpr int kCodeCount = 8;

Detector::EdgeOrientation Turned(Detector::EdgeOrientation o, int quarterTurns) {
  return static_cast<Detector::EdgeOrientation>((static_cast<int>(o) + quarterTurns) % 4);
}

}  // namespace

bool Detector::TryMarkerFromQuad(const Quad* quad) {
  // A code image without pixels holds no code: every candidate fails its reading.
  if (codeCellSize <= 0) return false;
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

  // The refined corners are the marker's when refinement is on, else only its pose's.
  Quad refined = *quad;
  refined.RefineCornersOnImage(grayImage, &cameraMatrix, &distortionCoeffs);
  CvPoint2D32f refinedPoints[4];
  for (int k = 0; k < 4; ++k) refinedPoints[k] = refined.GetCorner(k)->point;
  CvPoint2D32f markerCorners[4];
  CvPoint2D32f poseCorners[4];
  detail::MarkerCornersFromQuad(cornerRefinement ? refinedPoints : quadPoints, edges.top,
                                markerCorners);
  detail::MarkerCornersFromQuad(refinedPoints, edges.top, poseCorners);
  // A corner rebuilt where the outline was cut short, or traced round what hides it, lies pixels
  // off; the refined corners do not, and the whole best-fit pose comes from them.
  const bool poseCornersAlone =
      TracedCornersAreNotTheMarkers(quad->GetQuality()->category, quadPoints, refinedPoints);
  markers.push_back(detail::MarkerAccess::Make(id, markerCorners, &cameraMatrix,
                                               &distortionCoeffs, poseSelection,
                                               cornerRefinement ? nullptr : poseCorners,
                                               poseCornersAlone));
  return true;
}

// True when three edges that follow each other clockwise agree; the fourth is then made to agree
// as well. False (nothing changed) otherwise.
bool Detector::CheckOrientationValidityAndCorrect(EdgeOrientation& top, EdgeOrientation& right,
                                                  EdgeOrientation& bottom,
                                                  EdgeOrientation& left) const {
  // Read clockwise, a correct marker's edges rise by one quarter turn each. Starting at each edge
  // in turn, three agreeing edges decide and the fourth is rewritten.
  EdgeOrientation* edges[4] = {&top, &right, &bottom, &left};
  for (int first = 0; first < 4; ++first) {
    const EdgeOrientation start = *edges[first];
    if (*edges[(first + 1) % 4] == Turned(start, 1) && *edges[(first + 2) % 4] == Turned(start, 2)) {
      *edges[(first + 3) % 4] = Turned(start, 3);
      return true;
    }
  }
  return false;
}

// Id of the first code that matches all 25 cells with the grid turned as `top` says; -1 if none.
int Detector::ReadCodeAndCheckValidity(bool grid[5][5], EdgeOrientation top) const {
  for (int id = 0; id < kCodeCount; ++id) {
    if (detail::GridShowsCode(grid, id, top)) return id;
  }
  return -1;
}

}  // namespace pemko
