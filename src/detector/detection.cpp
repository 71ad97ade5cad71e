// The per-frame driver: candidate quads, tracked markers carried over, the rest decoded.
#include <list>
#include <vector>

#include "detector/candidate_quads.h"
#include "detector/nested_markers.h"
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
// in its updated state, into `found`.
bool CarryOver(std::list<Marker>& candidates, const Quad& quad, double keepThreshold,
               double updateThreshold, const CvMat* cameraMatrix, const CvMat* distortionCoeffs,
               PoseSelection selection, std::vector<Marker>& found) {
  for (auto it = candidates.begin(); it != candidates.end(); ++it) {
    if (it->TryUpdateState(quad, keepThreshold, updateThreshold, cameraMatrix, distortionCoeffs,
                           selection)) {
      found.push_back(*it);
      candidates.erase(it);
      return true;
    }
  }
  return false;
}

void DrawAll(const std::vector<Marker>& markers, void* image, const CvMat* cameraMatrix,
             const CvMat* distortionCoeffs) {
  for (const Marker& marker : markers) marker.DrawMarker(image, cameraMatrix, distortionCoeffs);
}

}  // namespace

void Detector::DetectMarkers(void* image, bool useSegments, bool draw) {
  markers.clear();
  // Without a resolution there are no working images to detect in.
  if (grayImage == nullptr) return;
  const detail::CandidateSearchSettings settings = CandidateSettings();

  const StorageClearing clearing(storage);
  const CvSeq* quads = QuadsInImage(image, useSegments, settings);
  for (int i = 0; i < quads->total; ++i) TryMarkerFromQuad(QuadAt(quads, i));
  // A large marker's hollow frame gives a second, inner marker of the same id.
  detail::DropNestedMarkers(markers);

  if (draw) DrawAll(markers, image, &cameraMatrix, &distortionCoeffs);
}

void Detector::DetectTrackMarkers(void* image, bool useSegments, double keepThreshold,
                                  double updateThreshold, bool draw) {
  // Previous markers that no quad of this frame takes are dropped with this list.
  std::list<Marker> candidates(markers.begin(), markers.end());
  markers.clear();
  if (grayImage == nullptr) return;
  const detail::CandidateSearchSettings settings = CandidateSettings();

  const StorageClearing clearing(storage);
  const CvSeq* quads = QuadsInImage(image, useSegments, settings);
  for (int i = 0; i < quads->total; ++i) {
    const Quad* quad = QuadAt(quads, i);
    if (!CarryOver(candidates, *quad, keepThreshold, updateThreshold, &cameraMatrix,
                   &distortionCoeffs, poseSelection, markers)) {
      TryMarkerFromQuad(quad);
    }
  }
  // A large marker's hollow frame gives a second, inner marker of the same id.
  detail::DropNestedMarkers(markers);

  if (draw) DrawAll(markers, image, &cameraMatrix, &distortionCoeffs);
}

}  // namespace pemko
