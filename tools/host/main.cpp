// pemko-host: drives the pemko plug-in the way a plug-in host does. It loads the shared library
// with dlopen, resolves init and process, hands it frames in the host layout and prints the
// marker records that come back.
#include <CLI/CLI.hpp>
#include <opencv2/core.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/cli.h"
#include "common/stop_signals.h"
#include "host/host_layout.h"
#include "host/host_records.h"
#include "host/plugin_library.h"
#include "inputs/frame_reader.h"
#include "inputs/inputs.h"
#include "inputs/pixel_limit.h"

namespace {

namespace fs = std::filesystem;
using pemko::tools::Frame;
using pemko::tools::Input;

// Put in front of the messages on stderr, and the program name given to CLI11.
const char kTool[] = "pemko-host";

// The library of the build this executable belongs to, or, once installed, the one installed
// beside it; both paths are relative to the executable's folder. Without either, the loader's
// search path decides.
std::string DefaultLibrary() {
  std::error_code error;
  // The link leads to the running executable itself, whatever the working directory or the way it
  // was called.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    for (const char* relative : {PEMKO_HOST_BUILD_LIBRARY, PEMKO_HOST_INSTALLED_LIBRARY}) {
      const fs::path candidate = (self.parent_path() / relative).lexically_normal();
      if (fs::exists(candidate, error)) return candidate.string();
    }
  }
  // A bare file name without a slash is what makes dlopen use its search path.
  return fs::path(PEMKO_HOST_INSTALLED_LIBRARY).filename().string();
}

// Label for one frame's output: a video gives "clip.mp4 #12", camera 0 gives "camera 0 #12", and
// images, alone or from a folder, give just their file name.
std::string FrameName(const Input& input, const Frame& frame) {
  switch (input.kind) {
    case pemko::tools::InputKind::kVideo:
      return frame.file + " #" + std::to_string(frame.position);
    case pemko::tools::InputKind::kCamera:
      return "camera " + std::to_string(input.camera) + " #" + std::to_string(frame.position);
    default:
      return frame.file;
  }
}

void PrintRecords(const std::string& name, const cv::Size& size,
                  const pemko::host::OutputBuffer& out) {
  const auto markers = pemko::host::ReadMarkerRecords(out);
  std::printf("%s (%dx%d): %zu marker%s\n", name.c_str(), size.width, size.height, markers.size(),
              markers.size() == 1 ? "" : "s");
  for (const auto& record : markers) {
    std::printf("  record %zu: id %d\n", record.index, record.id);
    // The first three rows of the column-major model-view matrix: rotation | translation.
    for (int row = 0; row < 3; ++row) {
      const auto& m = record.values;
      // Column c of a row is element 4*c + row, so row 1 reads elements 1, 5, 9 and 13. The fourth
      // row is left out; its last element carries the id, not a matrix value.
      std::printf("    %10.6f %10.6f %10.6f   %12.6f\n", m[row], m[4 + row], m[8 + row],
                  m[12 + row]);
    }
  }
}

// The defaults hold for whatever the command line leaves out. A negative maxFrames means no limit;
// the option itself accepts only 1 and up, so -1 cannot clash with a given value.
struct Options {
  std::vector<std::string> inputs;
  std::string library = DefaultLibrary();
  long maxFrames = -1;
};

// CLI11 keeps references to the fields of `options` and writes to them while parsing, so the
// object must outlive the parse. The library default is captured here for the help text.
void AddOptions(CLI::App& app, Options& options) {
  app.add_option("inputs", options.inputs, "Image files, folders of images or video files")
      ->required();
  app.add_option("-l,--library", options.library, "The plug-in library")->capture_default_str();
  app.add_option("-n,--max-frames", options.maxFrames, "Stop after this many frames (default: all)")
      ->check(pemko::tools::WholeNumberIn(1, 1'000'000'000));
  app.footer(
      "Exit status: 0 when at least one frame was processed (files of a folder that are no "
      "images are reported on stderr and skipped; a truncated JPEG is processed with a "
      "warning); 1 when the library or an input cannot be used, stdout cannot be written, or no "
      "frame was processed; 2 for a bad command line.");
}

// False with `error` set when what was printed could not be written.
bool Flushed(std::string& error) {
  // fflush reports a failure to write what is still buffered; ferror also catches one from an
  // earlier printf, whose result is not checked.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
  error = std::string("cannot write stdout: ") + std::strerror(errno);
  return false;
}

// Checks the inputs, loads the plug-in, then feeds it frame by frame through the handlers below.
// Failures return through Fail.
int Run(const Options& options) {
  pemko::tools::CatchStopSignals();
  pemko::tools::SilenceOpenCvLog();
  std::vector<Input> inputs;
  // Every path is checked before the library is loaded, so a bad last argument ends the run before
  // any frame is printed.
  for (const std::string& path : options.inputs) {
    const auto check = pemko::tools::CheckPath(path);
    if (!check.ok) return pemko::tools::Fail(kTool, check.error);
    inputs.push_back(check.input);
  }

  pemko::host::PluginLibrary plugin;
  std::string error;
  if (!plugin.Load(options.library, error)) return pemko::tools::Fail(kTool, error);

  // Starts at 0 x 0, so the first frame with pixels calls Init. It lives outside the input loop:
  // two inputs of the same size in a row share one Init.
  cv::Size initialised;
  long frames = 0;
  bool written = true;
  pemko::host::OutputBuffer out;
  // The handler receives only the frame, but its label also needs the input's kind and camera
  // number; the loop below sets this before each ReadFrames.
  const Input* current = nullptr;
  const auto onFrame = [&](const Frame& frame) {
    if (frame.truncated) {
      std::cerr << kTool << ": warning: '" << frame.file
                << "': truncated JPEG, its missing part is grey\n";
    }
    if (frame.image.size() != initialised) {
      plugin.Init(frame.image.cols, frame.image.rows);
      initialised = frame.image.size();
    }
    const auto host = pemko::host::HostFrameBuffer::FromImage(frame.image);
    plugin.Process(host.data(), out.data());
    PrintRecords(FrameName(*current, frame), initialised, out);
    // Flushed after each frame, so that a reader of a pipe gets results at once and a write
    // failure stops the run early.
    written = Flushed(error);
    ++frames;
    // The count runs over all inputs together. With a limit of 2, the first frame returns true and
    // the second false, after it has been printed.
    return written && !pemko::tools::StopRequested() &&
           (options.maxFrames < 0 || frames < options.maxFrames);
  };
  const auto onSkip = [](const std::string& file, const std::string& reason) {
    std::cerr << kTool << ": skipped '" << file << "': " << reason << '\n';
  };
  for (const Input& input : inputs) {
    current = &input;
    const auto result = pemko::tools::ReadFrames(input, onFrame, onSkip, error);
    // A failed write also comes back as kStopped, because the handler returned false; `written`
    // tells it from a wanted stop, and `error` was set by Flushed.
    if (result == pemko::tools::ReadResult::kFailed || !written) {
      return pemko::tools::Fail(kTool, error);
    }
    // A stop signal or the frame limit ends the whole run, not just this input, and still counts
    // as success.
    if (result == pemko::tools::ReadResult::kStopped) break;
  }
  // Reached, for example, when each file of a folder was skipped.
  if (frames == 0) return pemko::tools::Fail(kTool, "no frame processed");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  pemko::tools::LimitImagePixels(argv);
  CLI::App app(
      "Loads the pemko plug-in with dlopen and calls its entry points like a plug-in host: init "
      "with each new frame size, process once per frame. Prints, per frame, every record that "
      "holds a marker: its id (element 15) and the rows of its model-view matrix, rotation | "
      "translation (translation in fifths of the marker side, OpenCV camera axes).",
      kTool);
  Options options;
  AddOptions(app, options);
  // A value here is the exit status of a run that ends at the command line; without one the
  // options are ready to use.
  if (const auto exit = pemko::tools::ParseCommandLine(app, argc, argv)) return *exit;
  // OpenCV's errors, such as a failed CV_Assert in FromImage, derive from std::exception and end
  // here as an ordinary failure message.
  try {
    return Run(options);
  } catch (const std::exception& e) {
    return pemko::tools::Fail(kTool, e.what());
  }
}
