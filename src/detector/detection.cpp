// The per-frame driver: candidate quads, tracked markers carried over, the rest decoded.
#include <list>
#include <optional>
#include <vector>

#include "detector/candidates/candidates.h"
#include "detector/decoding/decoding.h"
#include "detector/nested_markers.h"
#include "marker/corner_pairing.h"
#include "marker/marker_access.h"
#include "refine/corner_refinement.h"
#include "pemko.h"

namespace pemko {

namespace {

// Empties the detector's storage when a detection call ends, however it ends: contours, segment
// lists and quads live only for one call.
class StorageClearing {
 public:
  explicit StorageClearing(CvMemStorage* storage) : storage_(storage) {}
  ~StorageClearing() { cvClearMemStorage(storage_); }
  StorageClearing(const StorageClearing&) = delete;
  StorageClearing& operator=(const StorageClearing&) = delete;

 private:
  CvMemStorage* storage_;
};

const Quad* QuadAt(const CvSeq* quads, int i) {
  return reinterpret_cast<const Quad*>(cvGetSeqElem(quads, i));
}

// The code grid under a quad's own corners, as decoding reads it, read the first time a previous
// marker asks for it: most quads lie far from every previous marker and are never read here.
class QuadCode {
 public:
  QuadCode(const Quad& quad, const CvMat* gray, IplImage* codeImage,
           const CvPoint2D32f* codeCorners, int cellSize)
      : quad_(quad), gray_(gray), codeImage_(codeImage), codeCorners_(codeCorners),
        cellSize_(cellSize) {}

  bool ShowsTrackedCode(int id, int pairingShift) {
    if (!read_) {
      CvPoint2D32f points[4];
      for (int k = 0; k < 4; ++k) points[k] = quad_.GetCorner(k)->point;
      detail::ReadCodeGrid(gray_, points, codeImage_, codeCorners_, cellSize_, grid_);
      read_ = true;
    }
    return detail::GridShowsTrackedCode(grid_, id, pairingShift);
  }

 private:
  const Quad& quad_;
  const CvMat* gray_;
  IplImage* codeImage_;
  const CvPoint2D32f* codeCorners_;
  int cellSize_;
  bool read_ = false;
  bool grid_[5][5] = {};
};

struct Tracking {
  double keepThreshold;
  double updateThreshold;
  const CvMat* cameraMatrix;
  const CvMat* distortionCoeffs;
  PoseSelection selection;
  const CvMat* poseGray;  // unrefined quads: the grey frame their poses' corners are refined on
};

// Offers the quad to the previous markers in their order; the first that takes it is moved, in
// its updated state, into `found`. A marker takes a quad only when the quad lies near it and
// still shows its code: where the picture changed, a quad of something else may lie just where
// the marker was, and nearness alone would carry the marker onto it and on from frame to frame.
bool CarryOver(std::list<Marker>& candidates, const Quad& quad, QuadCode& code,
               const Tracking& tracking, std::vector<Marker>& found) {
  for (auto it = candidates.begin(); it != candidates.end(); ++it) {
    const detail::CornerPairing pairing = detail::BestCornerPairing(it->corners, quad);
    const double distance = pairing.distanceSum / quad.GetQuality()->supportedPerimeter;
    // Only a quad near enough for the marker to take it is worth reading.
    if (!(distance < tracking.keepThreshold || distance < tracking.updateThreshold)) continue;
    if (!code.ShowsTrackedCode(it->id, pairing.shift)) continue;
    // A marker that is only kept solves no pose.
    std::optional<Quad> poseQuad;
    if (tracking.poseGray != nullptr && !(distance < tracking.keepThreshold)) {
      poseQuad = quad;
      poseQuad->RefineCornersOnImage(tracking.poseGray, tracking.cameraMatrix,
                                     tracking.distortionCoeffs);
    }
    if (detail::MarkerAccess::TryUpdateState(*it, quad, tracking.keepThreshold,
                                             tracking.updateThreshold, tracking.cameraMatrix,
                                             tracking.distortionCoeffs, tracking.selection,
                                             poseQuad ? &*poseQuad : nullptr)) {
      found.push_back(*it);
      candidates.erase(it);
      return true;
    }
  }
  return false;
}

// Whether some previous marker could take the quad once refined. A marker takes a quad when the
// sum of its four corner distances, under the best cyclic pairing, stays below updateThreshold
// times the quad's supported perimeter; refinement moves each corner by at most `shift`.
bool NearAPreviousMarker(const std::list<Marker>& candidates, const Quad& quad,
                         double updateThreshold) {
  CvPoint2D32f corners[4];
  for (int k = 0; k < 4; ++k) corners[k] = quad.GetCorner(k)->point;
  const double shift = detail::LargestRefinementShift(corners);
  const double reach = updateThreshold * quad.GetQuality()->supportedPerimeter + 4 * shift;
  for (const Marker& marker : candidates) {
    if (detail::BestCornerPairing(marker.corners, quad).distanceSum < reach) return true;
  }
  return false;
}

void DrawAll(const std::vector<Marker>& markers, void* image, const CvMat* cameraMatrix,
             const CvMat* distortionCoeffs) {
  for (const Marker& marker : markers) marker.DrawMarker(image, cameraMatrix, distortionCoeffs);
}

}  // namespace

// Detection is tracking with no previous markers to carry over.
void Detector::DetectMarkers(void* image, bool useSegments, bool draw) {
  markers.clear();
  DetectTrackMarkers(image, useSegments, 0.0, 0.0, draw);
}

void Detector::DetectTrackMarkers(void* image, bool useSegments, double keepThreshold,
                                  double updateThreshold, bool draw) {
  // 1. The previous markers wait to be carried over; those that no quad of this frame takes are
  //    dropped with this list.
  std::list<Marker> previous(markers.begin(), markers.end());
  markers.clear();
  // Without a resolution there are no working images to detect in.
  if (grayImage == nullptr) return;
  const detail::CandidateSearchSettings settings = CandidateSettings();
  const Tracking tracking{keepThreshold,  updateThreshold, &cameraMatrix, &distortionCoeffs,
                          poseSelection, cornerRefinement ? nullptr : grayImage};

  // 2. The candidate quads of the frame.
  const StorageClearing clearing(storage);
  const CvSeq* quads = QuadsInImage(image, useSegments, settings);

  // 3. Each quad carries over a previous marker whose code it still shows, or else is decoded
  //    afresh.
  for (int i = 0; i < quads->total; ++i) {
    const Quad* quad = QuadAt(quads, i);
    if (!previous.empty()) {
      // Tracked markers hold refined corners, so they are compared with refined quads.
      Quad offered = *quad;
      if (cornerRefinement && NearAPreviousMarker(previous, *quad, updateThreshold)) {
        offered.RefineCornersOnImage(grayImage, &cameraMatrix, &distortionCoeffs);
      }
      QuadCode code(*quad, grayImage, codeImage, codeCorners, codeCellSize);
      if (CarryOver(previous, offered, code, tracking, markers)) {
        continue;
      }
    }
    TryMarkerFromQuad(quad);
  }

  // 4. A large marker's hollow frame gives a second, inner marker of the same id.
  detail::DropNestedMarkers(markers);

  // 5. The markers drawn into the frame, when asked.
  if (draw) DrawAll(markers, image, &cameraMatrix, &distortionCoeffs);
}

}  // namespace pemko
