// Frames of small markers for the MarkerDetector's finding rate, and the count of what it finds
// there and on the marker-free photographs.
#ifndef PEMKO_TESTS_API_SMALL_MARKERS_H
#define PEMKO_TESTS_API_SMALL_MARKERS_H

#include <opencv2/core.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pemko/detector.hpp"
#include "render/frame.h"

namespace pemko::test {

enum class Finish { Clean, BlurredNoisy };

struct SmallMarkerScenes {
  cv::Size size;
  double minSide = 20;  // black square facing the camera, pixels
  double maxSide = 40;
  double maxTilt = 50;  // degrees, towards any side
  Finish finish = Finish::Clean;
  int frames = 20;
  std::uint32_t seed = 1;
};

// The background photographs of the shared data folder (PEMKO_SHARED_DATA), sorted by name;
// empty when it is not set.
std::vector<std::string> BackgroundPhotos();

// Frames of 1 to 8 markers each (every id at most once), any in-plane turn, over the photographs
// in turn.
std::vector<render::Frame> RenderSmallMarkers(const SmallMarkerScenes& scenes,
                                              const std::vector<std::string>& photos);

struct FindingCount {
  int markers = 0;  // in the truth
  int found = 0;    // detected with the right id and every corner within 2 pixels
  int falsePositives = 0;  // detections that are no marker of the truth (wrong id or place)
  double Rate() const { return markers ? static_cast<double>(found) / markers : 0.0; }
};

using Detect = std::function<std::vector<Detection>(const cv::Mat& frame)>;

FindingCount CountFindings(const Detect& detect, const std::vector<render::Frame>& frames);
FindingCount CountFindings(MarkerDetector& detector, const std::vector<render::Frame>& frames);

// Detections on the photographs with nothing added, scaled to cover `size`.
int DetectionsOnPhotos(MarkerDetector& detector, const std::vector<std::string>& photos,
                       cv::Size size);

// Detections in marker-free video: a camera panning over each photograph, which is scaled to
// cover 1.25 times the frame; the frame's window slides from its top-left corner to its
// bottom-right one in `frames` steps.
int DetectionsOnPhotoPans(MarkerDetector& detector, const std::vector<std::string>& photos,
                          cv::Size size, int frames);

}  // namespace pemko::test

#endif  // PEMKO_TESTS_API_SMALL_MARKERS_H
