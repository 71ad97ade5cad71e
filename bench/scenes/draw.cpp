/*
 * Turns a scene into a finished 8-bit frame and into the ground truth that goes with it. DrawScene
 * lays down the background, paints the markers over it in scene order and then degrades the whole
 * picture. TruthOf projects the same poses through the same camera, so its corners belong to the
 * frame drawn from that scene.
 */
#include "scenes/draw.h"


#include <cstdlib>
#include <filesystem>

#include "render/background.h"
#include "render/cell_grid.h"
#include "render/frame.h"
#include "render/projection.h"

namespace pemko::bench {

namespace {

std::filesystem::path BackgroundFolder() {
  if (const char* shared = std::getenv("PEMKO_SHARED_DATA"))
    return std::filesystem::path(shared) / "backgrounds";
  return std::filesystem::path(PEMKO_SOURCE_DIR) / ".." / "shared" / "data" / "backgrounds";
}

cv::Mat Background(const Scene& scene, const std::vector<cv::Mat>& backgrounds) {
  const cv::Size size = scene.camera.Size();
  // An index of -1, or one past the photographs actually loaded, falls through to clutter, which
  // depends only on the frame size and the scene's own seed.
  if (scene.background >= 0 && scene.background < static_cast<int>(backgrounds.size()))
    return render::CoverFrame(backgrounds[static_cast<size_t>(scene.background)], size);
  return render::ClutterBackground(size, scene.backgroundSeed);
}

}  // namespace

std::vector<Placement> TruthOf(const Scene& scene) {
  std::vector<Placement> truth;
  for (const SceneMarker& marker : scene.markers) {
    const std::array<cv::Point2d, 4> corners = render::ProjectCorners(scene.camera, marker.pose);
    truth.push_back({marker.id, {corners[0], corners[1], corners[2], corners[3]}, marker.pose});
  }
  return truth;
}

std::vector<cv::Mat> LoadBackgrounds(const std::string& chosen) {
  return render::FolderPictures(chosen.empty() ? BackgroundFolder().string() : chosen);
}

cv::Mat DrawScene(const Scene& scene, MarkerKind kind, const std::vector<cv::Mat>& backgrounds) {
  cv::Mat frame = Background(scene, backgrounds);
  const render::MarkerStyle style;
  for (const SceneMarker& marker : scene.markers)
    render::DrawCellGridMarker(frame, scene.camera, marker.pose, MarkerCells(kind, marker.id),
                               style, marker.hidden);
  // Degradation has to follow the last marker, so that it acts on markers and background alike;
  // quantising comes last.
  render::Degrade(frame, scene.degradations);
  return render::Quantise(frame);
}

}  // namespace pemko::bench
