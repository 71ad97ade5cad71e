#include "draw/marker_overlay.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <sstream>
#include <string>

#include "marker/marker_state.h"
#include "marker/model_points.h"
#include "marker/pose.h"
#include "pemko.h"

namespace pemko {

namespace {

// Pairs of overlay model points: the cube's base (the marker square), its top and its four
// vertical edges.
const int kCubeEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {0, 3}, {4, 5}, {5, 6},
                               {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
constexpr int kAxisOrigin = 8;
constexpr int kAxisTips[3] = {9, 10, 11};

const CvScalar kAxisColours[3] = {cvScalar(255, 0, 0, 0), cvScalar(0, 255, 0, 0),
                                  cvScalar(0, 0, 255, 0)};
const CvScalar kTextColour = cvScalar(127, 127, 127, 0);

// White for a marker read from its code, yellow-green when tracking kept it, blue when tracking
// moved it.
CvScalar StateColour(int state) {
  switch (state) {
    case kMarkerKept:
      return cvScalar(0, 255, 212, 0);
    case kMarkerUpdated:
      return cvScalar(255, 20, 20, 0);
    default:
      return cvScalar(255, 255, 255, 0);
  }
}

CvPoint Rounded(const CvPoint2D32f& p) { return cvPoint(cvRound(p.x), cvRound(p.y)); }

void DrawSegment(void* image, const CvPoint2D32f& from, const CvPoint2D32f& to,
                 const CvScalar& colour) {
  cvLine(image, Rounded(from), Rounded(to), colour, 1, 8, 0);
}

void DrawText(void* image, const std::string& text, const CvPoint2D32f& origin, double scale,
              int thickness) {
  CvFont font;
  cvInitFont(&font, CV_FONT_HERSHEY_SIMPLEX, scale, scale, 0.0, thickness, 8);
  cvPutText(image, text.c_str(), Rounded(origin), &font, kTextColour);
}

}  // namespace

namespace detail {

void DrawMarkerOverlay(void* image, const MarkerOverlay& marker, const CvMat* cameraMatrix,
                       const CvMat* distortionCoeffs) {
  CvPoint2D32f projected[12];
  ProjectModelPoints(&overlayObjectPoints, marker.rotationVector, marker.translationVector,
                     cameraMatrix, distortionCoeffs, projected);

  const CvScalar cubeColour = StateColour(marker.state);
  for (const auto& edge : kCubeEdges) {
    DrawSegment(image, projected[edge[0]], projected[edge[1]], cubeColour);
  }
  for (int axis = 0; axis < 3; ++axis) {
    DrawSegment(image, projected[kAxisOrigin], projected[kAxisTips[axis]], kAxisColours[axis]);
  }

  std::ostringstream idText;
  idText << marker.id;
  DrawText(image, idText.str(), marker.corners[0], 1.0, 1);
  if (marker.state != kMarkerDecoded) {
    // The distance is shown as stored, a fraction of the quad's outline, not in per cent.
    std::ostringstream distanceText;
    distanceText << marker.relativeDist << "%";
    DrawText(image, distanceText.str(), projected[0], 0.5, 2);
  }
}

}  // namespace detail

void Marker::DrawMarker(void* image, const CvMat* cameraMatrix,
                        const CvMat* distortionCoeffs) const {
  detail::DrawMarkerOverlay(
      image, {id, state, relativeDist, corners, rotationVector, translationVector}, cameraMatrix,
      distortionCoeffs);
}

}  // namespace pemko
