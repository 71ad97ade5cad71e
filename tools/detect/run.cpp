#include "detect/run.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "common/output_file.h"
#include "common/stop_signals.h"
#include "common/cli.h"
#include "detect/frame_detector.h"
#include "detect/frame_json.h"
#include "detect/overlay_writer.h"
#include "detect/progress.h"
#include "inputs/frame_reader.h"
#include "inputs/inputs.h"

namespace pemko::detect {

namespace {

using tools::Frame;
using tools::Input;

int Fail(const std::string& message) { return tools::Fail(kTool, message); }

bool CollectInputs(const Options& options, std::vector<Input>& inputs, std::string& error) {
  if (options.camera) {
    inputs.push_back(tools::CameraInput(*options.camera));
    return true;
  }
  for (const std::string& path : options.inputs) {
    tools::InputCheck check = tools::CheckPath(path);
    if (!check.ok) {
      error = check.error;
      return false;
    }
    inputs.push_back(std::move(check.input));
  }
  return true;
}

// Whether two paths name the same file, whether or not they exist yet.
bool SamePath(const std::string& a, const std::string& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  const std::filesystem::path ca = std::filesystem::weakly_canonical(a, error);
  if (error) return false;
  const std::filesystem::path cb = std::filesystem::weakly_canonical(b, error);
  return !error && ca == cb;
}

// No output may replace an input, nor may two outputs be one file. The overlay folder holds no
// input, so that no overlay's name can be an input's.
bool CheckOutputsApartFromInputs(const Options& options, const std::vector<Input>& inputs,
                                 std::string& error) {
  const std::vector<std::string> files = tools::InputFiles(inputs);
  for (const std::string& output : {options.output, options.overlayVideo}) {
    if (output.empty()) continue;
    for (const std::string& file : files) {
      if (SamePath(output, file)) {
        error = "'" + output + "': output is an input";
        return false;
      }
    }
  }
  if (!options.output.empty() && !options.overlayVideo.empty() &&
      SamePath(options.output, options.overlayVideo)) {
    error = "'" + options.output + "': --output and --overlay-video are one file";
    return false;
  }
  if (!options.overlayFolder.empty()) {
    // The folder takes its place at the end, replacing everything in it.
    for (const std::string& output : {options.output, options.overlayVideo}) {
      const std::filesystem::path parent = std::filesystem::path(output).parent_path();
      if (!output.empty() && output != "-" &&
          SamePath(options.overlayFolder, parent.empty() ? "." : parent.string())) {
        error = "'" + output + "': output inside the overlay folder";
        return false;
      }
    }
    for (const std::string& file : files) {
      const std::filesystem::path parent = std::filesystem::path(file).parent_path();
      if (SamePath(options.overlayFolder, parent.empty() ? "." : parent.string())) {
        error = "'" + options.overlayFolder + "': overlay folder holds an input";
        return false;
      }
    }
  }
  return true;
}

std::string OverlayName(long index, const Input& input, const Frame& frame) {
  char number[32];
  std::snprintf(number, sizeof number, "%06ld", index);
  if (input.kind == tools::InputKind::kImage || input.kind == tools::InputKind::kFolder) {
    return std::string(number) + "_" + std::filesystem::path(frame.file).stem().string() + ".png";
  }
  return std::string(number) + ".png";
}

std::string ProgressLabel(const Input& input) {
  if (input.kind == tools::InputKind::kCamera) return "camera " + std::to_string(input.camera);
  return input.path;
}

// A bar redrawn on the terminal that also shows the JSON Lines would run into them.
bool ProgressWanted(const Options& options) {
  const bool jsonOnStdout = options.output.empty() || options.output == "-";
  return !options.quiet && !(jsonOnStdout && isatty(STDOUT_FILENO) != 0);
}

// Everything one run writes: the JSON Lines (to stdout or a file) and the overlays.
class RunOutputs {
 public:
  bool Open(const Options& options, std::string& error) {
    return json_.Open(options.output.empty() ? "-" : options.output, error) &&
           overlay.Open(options, error) && json_.OpenStream(error);
  }

  bool WriteLine(const nlohmann::ordered_json& line, std::string& error) {
    return json_.Write(line.dump() + '\n', error);
  }

  // The checked video first, the folder last. When one fails, those already in place are
  // undone: the run leaves all its outputs or none.
  bool Commit(std::string& error) {
    if (!overlay.CommitVideo(error)) return false;
    if (!json_.Commit(error)) {
      overlay.UndoVideo();
      return false;
    }
    if (!overlay.CommitFolder(error)) {
      json_.Undo();
      overlay.UndoVideo();
      return false;
    }
    return true;
  }

  OverlayWriter overlay;

 private:
  tools::OutputFile json_;
};

// The frames of a run, one after the other: detection, JSON line, overlay, progress, summary.
class FrameLoop {
 public:
  FrameLoop(const Options& options, RunOutputs& outputs)
      : options_(options),
        outputs_(outputs),
        detector_(DetectionSettings{UsesSegments(options), options.fov, options.minQuadArea,
                                    options.minQuadEdgeLength, options.keepThreshold,
                                    options.updateThreshold, options.calibration,
                                    options.refineCorners}),
        progress_(ProgressWanted(options)) {}

  // Whether the run stopped at a frame of another size than the calibration's.
  bool Mismatched() const { return mismatched_; }

  // Reads every frame of `input`. Tracking starts afresh with every video, camera and folder;
  // image files named one after the other make one sequence.
  tools::ReadResult ReadInput(const Input& input, std::string& error) {
    const bool track = options_.track.value_or(tools::IsStreaming(input.kind));
    const bool continues =
        previousKind_ == tools::InputKind::kImage && input.kind == tools::InputKind::kImage;
    previousKind_ = input.kind;
    bool failed = false;
    const auto onFrame = [&](const Frame& frame) {
      failed = !HandleFrame(input, frame, track && (continues || !frame.first), error);
      return !failed && !StopRequested();
    };
    const auto onSkip = [&](const std::string& file, const std::string& reason) {
      progress_.Clear();
      summary_.AddSkipped();
      std::cerr << kTool << ": skipped '" << file << "': " << reason << '\n';
    };
    const tools::ReadResult result = tools::ReadFrames(input, onFrame, onSkip, error);
    progress_.Clear();
    return failed ? tools::ReadResult::kFailed : result;
  }

  const Summary& summary() const { return summary_; }

 private:
  bool HandleFrame(const Input& input, const Frame& frame, bool track, std::string& error) {
    if (options_.calibration &&
        !tools::MatchesFrameSize(*options_.calibration, frame.image.size(), error)) {
      mismatched_ = true;
      return false;
    }
    if (index_ == 0 && !outputs_.WriteLine(HeaderJson(options_), error)) return false;
    if (frame.truncated) {
      progress_.Clear();
      summary_.AddTruncated();
      std::cerr << kTool << ": warning: '" << frame.file
                << "': truncated JPEG, its missing part is grey\n";
    }
    const bool draw = outputs_.overlay.wanted();
    // Drawing goes into a copy: the frame itself belongs to the reader.
    cv::Mat image = draw ? frame.image.clone() : frame.image;
    const Detection detection = detector_.Detect(image, track, draw);
    const Detector& detector = detector_.detector();
    std::vector<int> ids;
    for (const Marker& marker : *detector.GetAllMarkers()) ids.push_back(marker.id);
    summary_.AddFrame(detection.milliseconds, ids);
    if (!outputs_.WriteLine(FrameJson(index_, input, frame, detection, detector, options_),
                            error)) {
      return false;
    }
    if (draw &&
        !outputs_.overlay.Write(image, OverlayName(index_, input, frame), frame.fps, error)) {
      return false;
    }
    ++index_;
    if (input.kind != tools::InputKind::kImage) {
      progress_.Update(ProgressLabel(input), frame.position + 1, frame.total);
    }
    return true;
  }

  bool StopRequested() const {
    return tools::StopRequested() || outputs_.overlay.stopRequested() ||
           (options_.maxFrames > 0 && index_ >= options_.maxFrames);
  }

  const Options& options_;
  RunOutputs& outputs_;
  FrameDetector detector_;
  ProgressBar progress_;
  Summary summary_;
  long index_ = 0;
  tools::InputKind previousKind_ = tools::InputKind::kCamera;
  bool mismatched_ = false;
};

}  // namespace

int Run(const Options& options) {
  tools::CatchStopSignals();
  tools::SilenceOpenCvLog();
  std::string error;
  std::vector<Input> inputs;
  if (!CollectInputs(options, inputs, error)) return Fail(error);
  if (!CheckOutputsApartFromInputs(options, inputs, error)) return Fail(error);
  RunOutputs outputs;
  if (!outputs.Open(options, error)) return Fail(error);

  FrameLoop loop(options, outputs);
  for (const Input& input : inputs) {
    const tools::ReadResult result = loop.ReadInput(input, error);
    if (result == tools::ReadResult::kFailed && loop.Mismatched()) {
      std::cerr << kTool << ": " << options.calibrationFile << ": " << error << '\n';
      return 2;
    }
    if (result == tools::ReadResult::kFailed) return Fail(error);
    if (result == tools::ReadResult::kStopped) break;
  }
  if (loop.summary().frames() == 0) return Fail("no frame processed");
  if (!outputs.Commit(error)) return Fail(error);
  if (!options.quiet) std::cerr << kTool << ": " << loop.summary().Text() << '\n';
  return 0;
}

}  // namespace pemko::detect
