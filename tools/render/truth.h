// Exact ground truth of a rendered frame.
#ifndef PEMKO_TOOLS_RENDER_TRUTH_H
#define PEMKO_TOOLS_RENDER_TRUTH_H

#include <array>
#include <vector>

#include <opencv2/core.hpp>

#include "render/camera.h"
#include "render/scene.h"

namespace pemko::render {

struct MarkerTruth {
  int id = 0;
  std::array<cv::Point2d, 4> corners;  // black square, library corner order, pixels
  Pose pose;
  double sidePixels = 0;   // mean edge length of the black square on the image
  double tiltDegrees = 0;  // marker normal against the optical axis
  std::vector<Patch> patches;
};

struct FrameTruth {
  std::vector<MarkerTruth> markers;  // in the scene's order
};

MarkerTruth TruthOf(const Camera& camera, const PlacedMarker& marker);
FrameTruth TruthOf(const Camera& camera, const Scene& scene);

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_TRUTH_H
