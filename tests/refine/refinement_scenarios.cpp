/*
 * Turns a scenario into rendered frames with their truth. RenderScenario takes its scenes from
 * AccuracyFrames or from a grid of small markers, adds the covers, chooses a background and
 * renders each scene with the scenario's degradation. Random draws and marker counters run on from
 * frame to frame, so changing the order or number of draws in the small-marker scenes alters
 * everything drawn after them.
 */
#include "refine/refinement_scenarios.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "render/background.h"
#include "render/frame.h"
#include "render/pose.h"
#include "render/projection.h"
#include "render/random.h"

namespace pemko::test {
namespace {

constexpr std::uint32_t kSeed = 20240601;
constexpr std::uint32_t kSmallSeed = 777;

// Small markers: one to a cell of a 12 x 6 grid, of 20-40 px, any roll, at the tilt kinds in
// turn (leaning towards the kind's direction, give or take 15 degrees).
constexpr int kSmallColumns = 12;
constexpr int kSmallRows = 6;

double FaceDirection(TiltDirection direction, render::Random& random) {
  // Drawn ahead of the switch, so every direction uses up this number, Facing included; Sideways
  // draws one more to choose its side.
  const double spread = random.Uniform(-15, 15);
  switch (direction) {
    case TiltDirection::Back:
      return 270 + spread;
    case TiltDirection::Forward:
      return 90 + spread;
    case TiltDirection::Sideways:
      return (random.Uniform(0, 1) < 0.5 ? 0 : 180) + spread;
    case TiltDirection::Facing:
      break;
  }
  return 0;
}

// The marker counter belongs to the caller and runs on across frames: with 72 cells a frame, the
// second frame starts at 72. Ids and tilt kinds both follow from it by remainder.
AccuracyFrame SmallMarkerFrame(const render::Camera& camera, render::Random& random,
                               int& marker) {
  const std::vector<TiltKind> kinds = TiltKinds();
  AccuracyFrame frame;
  // On a 1280 x 720 frame a cell is about 107 x 120 pixels. A square of 40 pixels has a diagonal
  // of about 57, so neighbours stay apart at any roll.
  const double width = static_cast<double>(camera.width) / kSmallColumns;
  const double height = static_cast<double>(camera.height) / kSmallRows;
  for (int row = 0; row < kSmallRows; ++row) {
    for (int column = 0; column < kSmallColumns; ++column, ++marker) {
      const TiltKind kind = kinds[marker % kinds.size()];
      // Drawn in a statement of its own, so that it comes before the draw in FaceDirection
      // whatever order the operands of the product are evaluated in. As the right-hand factor, the
      // roll is applied first and the tilt after it.
      const double roll = random.Uniform(-180, 180);
      // Turning about the image axis at angle a leans the face towards a + 90 degrees.
      const cv::Matx33d rotation =
          render::TiltRotation(FaceDirection(kind.direction, random) - 90,
                               kTiltBuckets[kind.bucket]) *
          render::FacingRotation(roll);
      const cv::Point2d centre((column + 0.5) * width, (row + 0.5) * height);
      frame.scene.markers.push_back(
          {marker % render::kMarkerIds,
           render::PlacePose(camera, centre, random.Uniform(20, 40), rotation),
           {}});
      frame.kinds.push_back(kind);
    }
  }
  return frame;
}

// The background photographs when the shared data are at hand.
std::vector<cv::Mat> Photographs(cv::Size size) {
  std::vector<cv::Mat> photos;
  const char* shared = std::getenv("PEMKO_SHARED_DATA");
  // An empty list is a valid answer: RenderScenario then draws seeded clutter instead.
  if (shared == nullptr) return photos;
  for (const cv::Mat& picture :
       render::FolderPictures((std::filesystem::path(shared) / "backgrounds").string())) {
    photos.push_back(render::CoverFrame(picture, size));
  }
  return photos;
}

std::vector<AccuracyFrame> Scenes(const render::Camera& camera, const Scenario& scenario,
                                  int frames) {
  if (!scenario.smallMarkers) return AccuracyFrames(camera, frames, kSeed);
  // Generator and counter live outside the loop; made anew for each frame, they would give the
  // same scene every time.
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
  // Weights that sum to 1 keep the brightness of even areas, so the blur changes edges only.
  disc /= cv::sum(disc)[0];
  // Repeating the border pixels keeps the rim of the frame from darkening.
  cv::filter2D(linear, linear, -1, disc, {-1, -1}, 0, cv::BORDER_REPLICATE);
}

// A dim scene: a fifth of the light, and the sensor's noise relatively stronger.
void LowLight(cv::Mat& linear, int frame) {
  // The light is scaled before the noise is added, since the other order would shrink the noise as
  // well.
  linear *= 0.2;
  render::ApplyNoise(linear, 3, frame + 1);
}

// Qualities 25 to 60 in turn.
cv::Mat JpegRoundTrip(const cv::Mat& image, int frame) {
  // Frame 0 gets 25, frame 7 gets 60, and frame 8 starts again at 25.
  const int quality = 25 + 5 * (frame % 8);
  std::vector<unsigned char> bytes;
  cv::imencode(".jpg", image, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
  return cv::imdecode(bytes, cv::IMREAD_COLOR);
}

cv::Mat RenderImage(const render::Camera& camera, const render::Scene& scene,
                    const cv::Mat& background, Degradation degradation, int frame) {
  render::Degradations degradations;
  degradations.noiseSeed = frame + 1;
  if (degradation == Degradation::Noise8) degradations.noiseSigma = 8;
  if (degradation == Degradation::Blur15) degradations.blurSigma = 1.5;
  // Noise8 and Blur15 are handed to the renderer, Defocus and LowLight work on the linear image
  // before it is quantised, and Jpeg comes last because it encodes the finished picture.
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
  const std::vector<cv::Mat> photographs = Photographs(camera.Size());
  std::vector<ScenarioFrame> rendered;
  int marker = 0;
  for (size_t f = 0; f < scenes.size(); ++f) {
    // Taken by reference, so the cover stays in the scene that is rendered and passed to TruthOf
    // below. The counter runs on across frames, so the covered edge or corner does not start again
    // at 0 with each frame.
    for (render::PlacedMarker& placed : scenes[f].scene.markers) {
      AddCover(scenario.cover, marker++, placed);
    }
    const int index = static_cast<int>(f);
    // Clutter repeats every four frames with seeds 1 to 4; a photograph number beyond the list
    // wraps round.
    const cv::Mat background =
        photographs.empty()
            ? render::ClutterBackground(camera.Size(), static_cast<std::uint32_t>(f % 4 + 1))
            : photographs[static_cast<size_t>(scenes[f].photograph) % photographs.size()];
    rendered.push_back(
        {RenderImage(camera, scenes[f].scene, background, scenario.degradation, index),
         render::TruthOf(camera, scenes[f].scene), scenes[f].kinds});
  }
  return rendered;
}

std::string BackgroundName() {
  // Only the count matters here, so the pictures are asked for at a tiny size.
  const size_t photographs = Photographs({64, 64}).size();
  return photographs == 0 ? "seeded clutter" : std::to_string(photographs) + " photographs";
}

}  // namespace pemko::test
