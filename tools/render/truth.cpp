/*
 * Computes the truth from camera and scene data alone, without reading any pixels; the scene
 * overload applies the marker one to each entry in order.
 */
#include "render/truth.h"

#include "render/projection.h"

namespace pemko::render {

MarkerTruth TruthOf(const Camera& camera, const PlacedMarker& marker) {
  MarkerTruth truth;
  truth.id = marker.id;
  truth.corners = ProjectCorners(camera, marker.pose);
  truth.pose = marker.pose;
  // Measured on the projected corners, so it must follow their assignment and includes any
  // foreshortening.
  truth.sidePixels = SidePixels(truth.corners);
  truth.tiltDegrees = TiltDegrees(marker.pose);
  truth.patches = marker.patches;
  return truth;
}

FrameTruth TruthOf(const Camera& camera, const Scene& scene) {
  FrameTruth truth;
  for (const PlacedMarker& marker : scene.markers) truth.markers.push_back(TruthOf(camera, marker));
  return truth;
}

}  // namespace pemko::render
