#include "refine/refinement_scenarios.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

#include "render/background.h"
#include "render/frame.h"
#include "render/pose.h"
#include "render/projection.h"
#include "render/random.h"

namespace pemko::test {
namespace {

constexpr std::uint32_t kSeed = 20240601;
constexpr std::uint32_t kSmallSeed = 777;

// Small markers: one to a cell of a 12 x 6 grid, of 20-40 px, any roll, tilted back or sideways
// by up to 40 degrees or facing.
constexpr int kSmallColumns = 12;
constexpr int kSmallRows = 6;

AccuracyFrame SmallMarkerFrame(const render::Camera& camera, render::Random& random,
                               int& marker) {
  AccuracyFrame frame;
  const double width = static_cast<double>(camera.width) / kSmallColumns;
  const double height = static_cast<double>(camera.height) / kSmallRows;
  for (int row = 0; row < kSmallRows; ++row) {
    for (int column = 0; column < kSmallColumns; ++column, ++marker) {
      const auto family = static_cast<PoseFamily>(marker % kPoseFamilies);
      render::PoseLayout layout;
      layout.centre = {(column + 0.5) * width, (row + 0.5) * height};
      layout.side = random.Uniform(20, 40);
      layout.roll = random.Uniform(-180, 180);
      const bool facing = family == PoseFamily::Facing;
      layout.tiltBack = facing ? random.Uniform(-3, 3) : random.Uniform(10, 40);
      layout.tiltSide = facing ? random.Uniform(-3, 3) : random.Uniform(-20, 20);
      frame.scene.markers.push_back(
          {marker % render::kMarkerIds, render::MakePose(camera, layout), {}});
      frame.families.push_back(family);
    }
  }
  return frame;
}

std::vector<AccuracyFrame> Scenes(const render::Camera& camera, const Scenario& scenario,
                                  int frames) {
  if (!scenario.smallMarkers) return AccuracyFrames(camera, frames, kSeed);
  render::Random random(kSmallSeed);
  std::vector<AccuracyFrame> list;
  int marker = 0;
  for (int f = 0; f < frames; ++f) list.push_back(SmallMarkerFrame(camera, random, marker));
  return list;
}

// Marker i of the run gets its cover on edge or corner i mod 4.
void AddCover(Cover cover, int i, render::PlacedMarker& marker) {
  switch (cover) {
    case Cover::None:
      return;
    case Cover::EdgeHidden:
      marker.patches.push_back({render::PatchKind::Edge, i % 4, 0.35});
      return;
    case Cover::CornerHidden:
      marker.patches.push_back({render::PatchKind::Corner, i % 4, 0.2});
      return;
    case Cover::Highlight:
      marker.patches.push_back({render::PatchKind::Highlight, i % 4, 0.35});
      return;
  }
}

// A lens out of focus: the light of a point spreads over a disc, here of two pixels' radius.
void Defocus(cv::Mat& linear) {
  constexpr int kRadius = 2;
  cv::Mat1f disc = cv::Mat1f::zeros(2 * kRadius + 1, 2 * kRadius + 1);
  cv::circle(disc, {kRadius, kRadius}, kRadius, cv::Scalar(1), cv::FILLED, cv::LINE_AA);
  disc /= cv::sum(disc)[0];
  cv::filter2D(linear, linear, -1, disc, {-1, -1}, 0, cv::BORDER_REPLICATE);
}

// A dim scene: a fifth of the light, and the sensor's noise relatively stronger.
void LowLight(cv::Mat& linear, int frame) {
  linear *= 0.2;
  render::ApplyNoise(linear, 3, frame + 1);
}

// Qualities 25 to 60 in turn.
cv::Mat JpegRoundTrip(const cv::Mat& image, int frame) {
  const int quality = 25 + 5 * (frame % 8);
  std::vector<unsigned char> bytes;
  cv::imencode(".jpg", image, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
  return cv::imdecode(bytes, cv::IMREAD_COLOR);
}

cv::Mat RenderImage(const render::Camera& camera, const render::Scene& scene,
                    Degradation degradation, int frame) {
  render::Degradations degradations;
  degradations.noiseSeed = frame + 1;
  if (degradation == Degradation::Noise8) degradations.noiseSigma = 8;
  if (degradation == Degradation::Blur15) degradations.blurSigma = 1.5;
  const cv::Mat background =
      render::ClutterBackground(camera.Size(), static_cast<std::uint32_t>(frame % 4 + 1));
  cv::Mat linear = render::RenderLinear(camera, background, scene, {}, degradations);
  if (degradation == Degradation::Defocus) Defocus(linear);
  if (degradation == Degradation::LowLight) LowLight(linear, frame);
  const cv::Mat image = render::Quantise(linear);
  return degradation == Degradation::Jpeg ? JpegRoundTrip(image, frame) : image;
}

}  // namespace

std::vector<ScenarioFrame> RenderScenario(const render::Camera& camera, const Scenario& scenario,
                                          int frames) {
  std::vector<AccuracyFrame> scenes = Scenes(camera, scenario, frames);
  std::vector<ScenarioFrame> rendered;
  int marker = 0;
  for (size_t f = 0; f < scenes.size(); ++f) {
    for (render::PlacedMarker& placed : scenes[f].scene.markers) AddCover(scenario.cover, marker++, placed);
    const int index = static_cast<int>(f);
    rendered.push_back({RenderImage(camera, scenes[f].scene, scenario.degradation, index),
                        render::TruthOf(camera, scenes[f].scene), scenes[f].families});
  }
  return rendered;
}

}  // namespace pemko::test
