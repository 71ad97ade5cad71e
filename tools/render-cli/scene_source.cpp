/*
 * Turns the parsed options into a camera and a list of scenes, one per frame. CameraFor comes
 * first and settles size and focal length; CalibratedCamera then overwrites parts of that same
 * camera and leans on the size already in it. BuildScenes needs the finished camera, because
 * markers are placed against it, and adds the hidden parts last. Failures travel as false plus one
 * line in error.
 */
#include "render-cli/scene_source.h"

#include "common/calibration.h"

#include <algorithm>
#include <fstream>
#include <numeric>
#include <optional>
#include <sstream>

#include "render/json.h"
#include "render/random.h"
#include "render/random_pose.h"
#include "render/sequence.h"

namespace pemko::tools {
namespace {

using nlohmann::json;

bool ReadJson(const std::string& path, json& doc, std::string& error) {
  std::ifstream in(path);
  // The last argument turns exceptions off, so a syntax error comes back as a discarded value. A
  // file that cannot be opened reads as empty input and ends in the same branch.
  doc = json::parse(in, nullptr, false);
  if (doc.is_discarded()) {
    error = path + " is not valid JSON";
    return false;
  }
  return true;
}

// The first `count` ids of a seeded shuffle of 0..7.
std::vector<int> ChosenIds(const RenderOptions& options) {
  if (!options.ids.empty()) return options.ids;
  std::vector<int> ids(render::kMarkerIds);
  std::iota(ids.begin(), ids.end(), 0);
  // The changed seed gives the shuffle a stream of its own, so drawing ids takes nothing from the
  // generator that RandomScenes seeds for the poses.
  render::Random random(options.seed ^ 0x5eedu);
  // Works from the back: step i settles slot i, and later steps stay below it. The whole list is
  // shuffled before the cut, so with one seed a count of 3 gives the first three ids of a count of
  // 5.
  for (int i = render::kMarkerIds - 1; i > 0; --i) std::swap(ids[i], ids[random.Integer(0, i)]);
  ids.resize(options.count);
  return ids;
}

bool RandomScenes(const RenderOptions& options, const render::Camera& camera,
                  std::vector<render::Scene>& scenes, std::string& error) {
  const std::vector<int> ids = ChosenIds(options);
  // A single frame honours the smallest tilt; the sequence branch has no use for it and passes on
  // just the largest.
  if (options.frames == 1) {
    render::PoseBounds bounds;
    bounds.minSide = options.sideMin;
    bounds.maxSide = options.sideMax;
    bounds.minTilt = options.tiltMin;
    bounds.maxTilt = options.tiltMax;
    bounds.marginCells = options.margin;
    render::Random random(options.seed);
    const std::optional<render::Scene> scene = render::RandomScene(camera, ids, bounds, random);
    // Without a scene the vector stays as the caller passed it, so it must come in empty for the
    // test below to notice the failure.
    if (scene) scenes = {*scene};
  } else {
    render::SequenceOptions sequence;
    sequence.frames = options.frames;
    sequence.seed = options.seed;
    sequence.minSide = options.sideMin;
    sequence.maxSide = options.sideMax;
    sequence.maxTilt = options.tiltMax;
    sequence.marginCells = options.margin;
    scenes = render::MakeSequence(camera, ids, sequence);
  }
  if (scenes.empty()) {
    std::ostringstream message;
    message << ids.size() << " markers of up to " << options.sideMax
            << " pixels do not fit the frame";
    error = message.str();
    return false;
  }
  return true;
}

// One parsed --hide-edge or --hide-corner, before it is matched to the markers with that id.
struct Hiding {
  int id;
  render::Patch patch;
};

// Reads "3,1,0.5" as id 3, index 1, fraction 0.5. On failure hiding may be half filled and is not
// to be used.
bool ParseHiding(const std::string& text, render::PatchKind kind, Hiding& hiding,
                 std::string& error) {
  std::istringstream in(text);
  char comma1 = 0, comma2 = 0;
  hiding.patch.kind = kind;
  in >> hiding.id >> comma1 >> hiding.patch.index >> comma2 >> hiding.patch.fraction;
  // The stream is tested before the whitespace skip, since skipping at the end of the text may
  // itself set the fail bit. The eof test then refuses trailing characters, as in "3,1,0.5x".
  const bool ok = in && (in >> std::ws).eof() && comma1 == ',' && comma2 == ',' &&
                  hiding.id >= 0 && hiding.id < render::kMarkerIds && hiding.patch.index >= 0 &&
                  hiding.patch.index <= 3 && hiding.patch.fraction >= 0 &&
                  hiding.patch.fraction <= 1;
  if (!ok) {
    error = "cannot read \"" + text + "\": expected ID,INDEX,FRACTION with id 0-7, index 0-3, "
            "fraction 0-1";
  }
  return ok;
}

// Parses the texts of both options before touching a scene, so a malformed one leaves the scenes
// unchanged. An id that is missing later on can still fail after earlier patches were added.
bool ApplyHiding(const RenderOptions& options, std::vector<render::Scene>& scenes,
                 std::string& error) {
  std::vector<Hiding> hidings;
  for (const auto& [texts, kind] : {std::pair{&options.hideEdges, render::PatchKind::Edge},
                                    std::pair{&options.hideCorners, render::PatchKind::Corner}}) {
    for (const std::string& text : *texts) {
      Hiding hiding{};
      if (!ParseHiding(text, kind, hiding, error)) return false;
      hidings.push_back(hiding);
    }
  }
  const int last = static_cast<int>(scenes.size()) - 1;
  const int from = options.hideFrames.empty() ? 0 : options.hideFrames[0];
  // The range is cut to the frames there are: 4,99 with ten frames hides in frames 4 to 9. A range
  // that starts past the last frame leaves the loop empty and ends in the "no marker" error.
  const int to = options.hideFrames.empty() ? last : std::min(last, options.hideFrames[1]);
  for (const Hiding& hiding : hidings) {
    bool found = false;
    for (int frame = std::max(0, from); frame <= to; ++frame) {
      for (render::PlacedMarker& marker : scenes[frame].markers) {
        if (marker.id != hiding.id) continue;
        marker.patches.push_back(hiding.patch);
        found = true;
      }
    }
    if (!found) {
      error = "no marker with id " + std::to_string(hiding.id) + " to hide part of";
      return false;
    }
  }
  return true;
}

}  // namespace

bool CameraFor(const RenderOptions& options, const CLI::App& app, render::Camera& camera,
               std::string& error) {
  // The members not listed fall back to their defaults, so fx is 0 and the camera starts out
  // uncalibrated.
  camera = {options.width, options.height, options.fov};
  if (options.scene.empty()) return true;
  json doc;
  if (!ReadJson(options.scene, doc, error)) return false;
  if (!doc.contains("camera")) return true;
  const render::Camera fromFile = doc.at("camera").get<render::Camera>();
  // Asking whether the option was given, not what it holds, lets a typed default win as well. A
  // file camera of 1280 x 720 with --width 800 alone becomes 800 x 720.
  if (app.count("--width") == 0) camera.width = fromFile.width;
  if (app.count("--height") == 0) camera.height = fromFile.height;
  if (app.count("--fov") == 0) camera.fov = fromFile.fov;
  // The command line's own ranges.
  if (camera.width < 16 || camera.height < 16 || camera.width > 8192 || camera.height > 8192 ||
      !(camera.fov >= 0.05 && camera.fov <= 20)) {
    error = "the scene file's camera needs a size from 16 x 16 to 8192 x 8192 and a fov from "
            "0.05 to 20";
    return false;
  }
  return true;
}

bool CalibratedCamera(const RenderOptions& options, const CLI::App& app, render::Camera& camera,
                      std::string& error) {
  Calibration calibration;
  if (!ReadCalibration(options.calibration, calibration, error)) return false;
  // Either option alone keeps the file's size out; the other side then stays as CameraFor left it,
  // and the comparison below judges the pair.
  const bool sizeGiven = app.count("--width") > 0 || app.count("--height") > 0;
  if (!calibration.imageSize.empty() && !sizeGiven) {
    camera.width = calibration.imageSize.width;
    camera.height = calibration.imageSize.height;
  }
  if (!MatchesFrameSize(calibration, camera.Size(), error)) {
    error = options.calibration + ": " + error;
    return false;
  }
  // A positive fx switches Camera to its calibrated branch, where fov no longer matters.
  camera.fx = calibration.fx;
  camera.fy = calibration.fy;
  camera.cx = calibration.cx;
  camera.cy = calibration.cy;
  camera.distortion = calibration.distortion;
  return true;
}

bool BuildScenes(const RenderOptions& options, const render::Camera& camera,
                 std::vector<render::Scene>& scenes, std::string& error) {
  if (options.sideMin > options.sideMax || options.tiltMin > options.tiltMax) {
    error = "a minimum exceeds its maximum (--side-min/--side-max, --tilt-min/--tilt-max)";
    return false;
  }
  if (options.hideFrames.size() == 2 && options.hideFrames[0] > options.hideFrames[1]) {
    error = "--hide-frames wants FIRST,LAST with FIRST <= LAST";
    return false;
  }
  if (options.scene.empty()) {
    if (!RandomScenes(options, camera, scenes, error)) return false;
  } else {
    json doc;
    if (!ReadJson(options.scene, doc, error)) return false;
    if (!render::ScenesFromJson(doc, camera, scenes, error)) {
      error = options.scene + ": " + error;
      return false;
    }
  }
  // Runs for scenes from a file as well as for random ones, so the hide options work with both.
  return ApplyHiding(options, scenes, error);
}

}  // namespace pemko::tools
