// The per-frame driver: candidate quads, tracked markers carried over, the rest decoded.
#include <list>
#include <vector>

#include "detector/candidates/candidates.h"
#include "detector/nested_markers.h"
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

// Offers the quad to the previous markers in their order; the first that accepts it is moved,
// in its updated state, into `found`. tracedCorners: the quad's corners are the contour's.
bool CarryOver(std::list<Marker>& candidates, const Quad& quad, double keepThreshold,
               double updateThreshold, const CvMat* cameraMatrix, const CvMat* distortionCoeffs,
               PoseSelection selection, bool tracedCorners, std::vector<Marker>& found) {
  for (auto it = candidates.begin(); it != candidates.end(); ++it) {
    if (detail::MarkerAccess::TryUpdateState(*it, quad, keepThreshold, updateThreshold,
                                             cameraMatrix, distortionCoeffs, selection,
                                             tracedCorners)) {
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
    for (int r = 0; r < 4; ++r) {
      double sum = 0;
      for (int j = 0; j < 4; ++j) sum += euclideanDistance(&marker.corners[j], &corners[(r + j) % 4]);
      if (sum < reach) return true;
    }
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

  // 2. The candidate quads of the frame.
  const StorageClearing clearing(storage);
  const CvSeq* quads = QuadsInImage(image, useSegments, settings);

  // 3. Each quad carries a previous marker over undecoded, or else is decoded afresh.
  for (int i = 0; i < quads->total; ++i) {
    const Quad* quad = QuadAt(quads, i);
    if (!previous.empty()) {
      // Tracked markers hold refined corners, so they are compared with refined quads.
      Quad offered = *quad;
      if (cornerRefinement && NearAPreviousMarker(previous, *quad, updateThreshold)) {
        offered.RefineCornersOnImage(grayImage, &cameraMatrix, &distortionCoeffs);
      }
      if (CarryOver(previous, offered, keepThreshold, updateThreshold, &cameraMatrix,
                    &distortionCoeffs, poseSelection, !cornerRefinement, markers)) {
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
