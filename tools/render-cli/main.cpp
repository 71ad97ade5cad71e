// pemko-render: frames of markers with exact ground truth, as PNG files (and optionally a
// video) and a JSON file of the truth of every frame.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "common/output_folder.h"
#include "common/stop_signals.h"
#include "common/video_output.h"
#include "common/cli.h"
#include "inputs/pixel_limit.h"
#include "render-cli/render_options.h"
#include "render-cli/scene_source.h"
#include "render/background.h"
#include "render/frame.h"
#include "render/json.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pemko::tools::Fail;
using pemko::tools::RenderOptions;
namespace render = pemko::render;

const char kTool[] = "pemko-render";

// A photo wins over clutter when both are given; with neither, `kind` keeps its default. Grey and
// seed are passed on in each case.
render::BackgroundChoice BackgroundOf(const RenderOptions& options) {
  render::BackgroundChoice choice;
  choice.grey = options.grey;
  choice.seed = options.seed;
  if (!options.background.empty()) {
    choice.kind = render::BackgroundChoice::Kind::Photo;
    choice.photo = options.background;
  } else if (options.clutter) {
    choice.kind = render::BackgroundChoice::Kind::Clutter;
  }
  return choice;
}

// Used both for rendering and for the header of the truth file, so the recorded style is the one
// drawn. The patch takes the same value as the paper.
render::MarkerStyle StyleOf(const RenderOptions& options) {
  render::MarkerStyle style;
  style.ink = options.ink;
  style.paper = options.paper;
  style.patch = options.paper;
  style.marginCells = options.margin;
  return style;
}

// Strengths are the same for each frame; only the noise seed changes. The seed fills the upper 32
// bits and the frame number the lower: seed 1, frame 2 gives 4294967296 + 2 = 4294967298, so two
// frames of one run do not share a noise seed.
render::Degradations DegradationsOf(const RenderOptions& options, int frame) {
  render::Degradations d;
  d.gradientStrength = options.gradient;
  d.gradientAngle = options.gradientAngle;
  d.blurSigma = options.blur;
  d.noiseSigma = options.noise;
  // Fresh noise in every frame, the same for the same seed.
  d.noiseSeed =
      (static_cast<std::uint64_t>(options.seed) << 32) | static_cast<std::uint32_t>(frame);
  return d;
}

std::string FrameName(const RenderOptions& options, int frame) {
  char number[16];
  // Pads to four digits: frame 7 gives "0007", and 12345 keeps its five digits. Names therefore
  // sort in frame order up to 9999. The buffer has room for any 32-bit int.
  std::snprintf(number, sizeof number, "%04d", frame);
  return options.prefix + "-" + number + ".png";
}

json Header(const render::Camera& camera, const RenderOptions& options) {
  const render::MarkerStyle style = StyleOf(options);
  // The JSON library reads a braced list as an object only when each element is a pair that starts
  // with a string. "frames" is an explicit empty array, so it stays an array even when there are
  // no scenes.
  return {{"camera", camera},
          {"style", {{"ink", style.ink}, {"paper", style.paper}, {"margin", style.marginCells}}},
          {"degradations",
           {{"gradient", options.gradient},
            {"gradientAngle", options.gradientAngle},
            {"blur", options.blur},
            {"noise", options.noise},
            {"seed", options.seed}}},
          {"frames", json::array()}};
}

// Indented, but one line a frame.
std::string TruthText(const json& truth) {
  std::string text = "{\n";
  for (const auto& [key, value] : truth.items()) {
    // Held back to come last, which is why each other entry can end in a comma.
    if (key == "frames") continue;
    text += " " + json(key).dump() + ": " + value.dump() + ",\n";
  }
  text += " \"frames\": [";
  const json& frames = truth.at("frames");
  for (size_t i = 0; i < frames.size(); ++i) {
    // The separator goes before each entry, so none trails after the last frame.
    text += (i == 0 ? "\n  " : ",\n  ") + frames[i].dump();
  }
  return text + "\n ]\n}\n";
}

// Renders every frame into a staging folder that replaces the output folder at the end; after
// a failure or a stop signal nothing of the run is left.
int Render(const RenderOptions& options, const CLI::App& app) {
  render::Camera camera;
  std::vector<render::Scene> scenes;
  std::string error;
  try {
    if (!pemko::tools::CameraFor(options, app, camera, error)) return Fail(kTool, error);
    // Runs after CameraFor and works on the same `camera`, so the order of the two calls matters.
    if (!options.calibration.empty() &&
        !pemko::tools::CalibratedCamera(options, app, camera, error)) {
      std::cerr << kTool << ": " << error << '\n';
      return 2;
    }
    if (!pemko::tools::BuildScenes(options, camera, scenes, error)) return Fail(kTool, error);
  } catch (const json::exception& e) {
    // The parser's message does not know which file it came from, so the scene's name is put in
    // front.
    return Fail(kTool, options.scene + ": " + e.what());
  }
  cv::Mat background;
  try {
    background = render::MakeBackground(camera.Size(), BackgroundOf(options));
  } catch (const cv::Exception& e) {
    // A header claiming a size beyond the decoders' limits makes OpenCV throw rather than fail.
    if (!pemko::tools::IsSizeLimitError(e)) throw;
    return Fail(kTool, "cannot read " + options.background + " as an image: " +
                           pemko::tools::PixelLimitText());
  }
  if (background.empty()) return Fail(kTool, "cannot read " + options.background + " as an image");

  // Created only once camera, scenes and background are ready, so bad input ends the run before
  // the output is touched.
  pemko::tools::OutputFolder out(kTool);
  if (!out.Create(options.out, error)) return Fail(kTool, error);
  // Declared after `out` and so destroyed before it: on an early return the video goes while its
  // staging folder's owner still exists.
  std::optional<pemko::tools::VideoOutput> video;
  if (!options.video.empty()) {
    video.emplace();
    if (!video->Open(out.StagingPath(options.video), options.fps, error,
                     out.Shown(options.video))) {
      return Fail(kTool, error);
    }
  }

  json truth = Header(camera, options);
  const render::MarkerStyle style = StyleOf(options);
  // `i` is the frame's number throughout: it picks the scene, the noise seed, the PNG name and the
  // "index" in the truth.
  for (int i = 0; i < static_cast<int>(scenes.size()); ++i) {
    if (pemko::tools::StopRequested()) return Fail(kTool, "stopped by a signal; nothing written");
    const render::Frame frame =
        render::RenderFrame(camera, background, scenes[i], style, DegradationsOf(options, i));
    json entry = frame.truth;
    entry["index"] = i;
    if (!options.noPng) {
      std::vector<uchar> png;
      cv::imencode(".png", frame.image, png);
      const std::string name = FrameName(options, i);
      if (!out.Write(name, std::string(png.begin(), png.end()), error)) return Fail(kTool, error);
      // Set only when a PNG was written, so with --no-png the entries have no "image" key.
      entry["image"] = name;
    }
    if (video && !video->Write(frame.image, 0, error)) return Fail(kTool, error);
    truth["frames"].push_back(entry);
  }
  // The order matters: the video is finished and the truth written inside the staging folder
  // before the folder itself is committed. The first failure skips the steps after it.
  if ((video && !video->Commit(error)) || !out.Write("truth.json", TruthText(truth), error) ||
      !out.Commit(error)) {
    return Fail(kTool, error);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  pemko::tools::LimitImagePixels(argv);
  pemko::tools::CatchStopSignals();
  RenderOptions options;
  CLI::App app("Renders frames of pemko markers with exact ground truth.", kTool);
  pemko::tools::AddRenderOptions(app, options);
  if (const auto exit = pemko::tools::ParseCommandLine(app, argc, argv)) return *exit;
  // The prefix begins each PNG name, so "a/b" would point into a subfolder, as in "a/b-0000.png".
  if (options.prefix.empty() || options.prefix.find('/') != std::string::npos) {
    return Fail(kTool, "--prefix must be a plain, non-empty file name part");
  }
  // "run.mp4" passes; "clips/run.mp4" has a parent path and is refused.
  if (!options.video.empty() && fs::path(options.video).has_parent_path()) {
    return Fail(kTool, "--video takes a file name, written into the output directory");
  }
  // Catching here also makes sure that the stack unwinds, so the destructors of the video and the
  // output folder run when rendering throws.
  try {
    return Render(options, app);
  } catch (const std::exception& e) {
    return Fail(kTool, e.what());
  }
}
