/*
 * Renders repeatable frames of small markers and scores a detector's output against the known
 * truth, or counts what it reports on photographs without markers. A frame starts from a seeded
 * random scene, gets a photograph or generated clutter behind it, and is rendered with the chosen
 * finish. Scoring runs the detector once a frame and compares its detections with the truth in
 * both directions, with a strict corner limit for finds and a loose one for false positives.
 */
#include "api/small_markers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <optional>

#include "render/background.h"
#include "render/random.h"
#include "render/random_pose.h"

namespace pemko::test {

namespace {

constexpr double kCornerTolerance = 2.0;

render::Degradations FinishOf(Finish finish, std::uint64_t seed) {
  render::Degradations degradations;
  if (finish == Finish::BlurredNoisy) {
    degradations.blurSigma = 1.0;
    degradations.noiseSigma = 5.0;
    degradations.noiseSeed = seed;
  }
  return degradations;
}

// Shuffles the ids 0 to 7 and keeps a prefix of random length, so no id can occur twice in a
// scene.
std::vector<int> RandomIds(render::Random& random) {
  std::vector<int> ids(8);
  std::iota(ids.begin(), ids.end(), 0);
  for (int i = 7; i > 0; --i) std::swap(ids[i], ids[random.Integer(0, i)]);
  ids.resize(random.Integer(1, 8));
  return ids;
}

// Corners are compared index by index, so the right square read with its corners in a rotated
// order fails too.
bool CornersWithin(const Detection& detection, const render::MarkerTruth& truth,
                   double tolerance) {
  if (detection.id != truth.id) return false;
  for (int k = 0; k < 4; ++k) {
    const cv::Point2d d = cv::Point2d(detection.corners[k]) - truth.corners[k];
    if (std::hypot(d.x, d.y) > tolerance) return false;
  }
  return true;
}

bool Matches(const Detection& detection, const render::MarkerTruth& truth) {
  return CornersWithin(detection, truth, kCornerTolerance);
}

// The marker itself, if not exactly on its corners (blur moves them by a pixel or two).
bool IsThatMarker(const Detection& detection, const render::MarkerTruth& truth) {
  // The limit grows with the marker: at a side of 30 pixels each corner may be 15 pixels off.
  return CornersWithin(detection, truth, truth.sidePixels / 2);
}

}  // namespace

std::vector<std::string> BackgroundPhotos() {
  std::vector<std::string> photos;
  const char* shared = std::getenv("PEMKO_SHARED_DATA");
  if (shared == nullptr) return photos;
  const std::filesystem::path folder = std::filesystem::path(shared) / "backgrounds";
  if (!std::filesystem::is_directory(folder)) return photos;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".jpg" || extension == ".png") photos.push_back(entry.path().string());
  }
  // Directory iteration has no specified order; sorting keeps the choice of photograph by index
  // repeatable.
  std::sort(photos.begin(), photos.end());
  return photos;
}

std::vector<render::Frame> RenderSmallMarkers(const SmallMarkerScenes& scenes,
                                              const std::vector<std::string>& photos) {
  const render::Camera camera{scenes.size.width, scenes.size.height, 0.86};
  render::PoseBounds bounds;
  bounds.minSide = scenes.minSide;
  bounds.maxSide = scenes.maxSide;
  bounds.maxTilt = scenes.maxTilt;
  render::Random random(scenes.seed);
  std::vector<render::Frame> frames;
  // Counts attempts, not frames: a rejected scene still advances i, and with it the photograph and
  // the seeds of clutter and noise.
  for (int i = 0; static_cast<int>(frames.size()) < scenes.frames; ++i) {
    const std::optional<render::Scene> scene =
        render::RandomScene(camera, RandomIds(random), bounds, random);
    if (!scene) continue;
    const cv::Mat background =
        photos.empty() ? render::ClutterBackground(camera.Size(), scenes.seed + i)
                       : render::PhotoBackground(camera.Size(), photos[i % photos.size()]);
    frames.push_back(render::RenderFrame(camera, background, *scene, {},
                                         FinishOf(scenes.finish, scenes.seed + i)));
  }
  return frames;
}

FindingCount CountFindings(MarkerDetector& detector, const std::vector<render::Frame>& frames) {
  return CountFindings([&](const cv::Mat& frame) { return detector.detect(frame); }, frames);
}

FindingCount CountFindings(const Detect& detect, const std::vector<render::Frame>& frames) {
  FindingCount count;
  for (const render::Frame& frame : frames) {
    const std::vector<Detection> detections = detect(frame.image);
    count.markers += static_cast<int>(frame.truth.markers.size());
    for (const render::MarkerTruth& truth : frame.truth.markers) {
      // Adds at most one per true marker, even if several detections match it.
      count.found += std::any_of(detections.begin(), detections.end(),
                                 [&](const Detection& d) { return Matches(d, truth); });
    }
    for (const Detection& detection : detections) {
      // A detection with the right id between the two limits counts neither as found nor as false:
      // 5 pixels off on a 30 pixel marker is a miss only.
      count.falsePositives +=
          std::none_of(frame.truth.markers.begin(), frame.truth.markers.end(),
                       [&](const render::MarkerTruth& t) { return IsThatMarker(detection, t); });
    }
  }
  return count;
}

int DetectionsOnPhotos(MarkerDetector& detector, const std::vector<std::string>& photos,
                       cv::Size size) {
  int detections = 0;
  for (const std::string& photo : photos) {
    cv::Mat image;
    render::PhotoBackground(size, photo).convertTo(image, CV_8U);
    detections += static_cast<int>(detector.detect(image).size());
  }
  return detections;
}

}  // namespace pemko::test

namespace pemko::test {

int DetectionsOnPhotoPans(MarkerDetector& detector, const std::vector<std::string>& photos,
                          cv::Size size, int frames) {
  // Multiplies before dividing to keep the integer arithmetic exact for such sizes: 640 x 480
  // becomes 800 x 600.
  const cv::Size scaled(size.width * 5 / 4, size.height * 5 / 4);
  int detections = 0;
  for (const std::string& photo : photos) {
    cv::Mat picture;
    render::PhotoBackground(scaled, photo).convertTo(picture, CV_8U);
    for (int i = 0; i < frames; ++i) {
      // Dividing by frames - 1 puts the last window exactly in the bottom-right corner: with 12
      // frames, i = 11 gives t = 1 and the origin (160, 120) for 640 x 480. A single frame stays
      // at the top left and avoids dividing by zero.
      const double t = frames > 1 ? static_cast<double>(i) / (frames - 1) : 0.0;
      const cv::Point origin(static_cast<int>(t * (scaled.width - size.width)),
                             static_cast<int>(t * (scaled.height - size.height)));
      // The window is a view into the larger picture, not a copy, so its rows are not contiguous
      // in memory. The same detector sees the windows in order, as tracking needs.
      detections += static_cast<int>(detector.detect(picture(cv::Rect(origin, size))).size());
    }
  }
  return detections;
}

}  // namespace pemko::test
