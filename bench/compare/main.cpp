// pemko-compare: pemko, OpenCV's aruco and AprilTag on the same rendered scenes, one thread
// each. Prints Markdown tables of time per frame, detection rate, false detections and corner
// error per scenario, the memory of a long run, and whether the goals are met.
#include <CLI/CLI.hpp>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compare/detectors.h"
#include "compare/floor.h"
#include "compare/measure.h"
#include "compare/memory.h"
#include "compare/pose_step.h"
#include "compare/report.h"
#include "compare/scenarios.h"
#include "scenes/draw.h"

namespace {

using namespace pemko::bench;

// Each scenario is rendered once per kind listed here, and each kind also gets its own floor run.
constexpr MarkerKind kKinds[] = {MarkerKind::Pemko, MarkerKind::Aruco, MarkerKind::AprilTag};

// Defaults apply when an option is not given. With 4 sequences of 10 frames and 5 rounds, a
// detector is timed 200 times per scenario.
struct Options {
  int width = 1280;
  int height = 720;
  int markers = 4;
  int sequences = 4;
  int frames = 10;
  int rounds = 5;
  int memoryFrames = 1000;
  std::uint32_t seed = 1;
  bool memory = true;
  std::string only;
  std::string backgrounds;
  std::string output;
  std::string framesFolder;
  // When not empty, this process is a child that measures the memory of the one detector named
  // here.
  std::string memoryRun;
};

// A detector that misses markers on clean frames or reads wrong ids there is measuring a broken
// scene or a broken set-up, not its speed.
std::vector<std::string> CheckClean(const std::vector<Measurement>& rows) {
  // Floor rows are passed over because they are never scored. A rate of exactly 0.9 is accepted,
  // while a single wrong id fails the row whatever its rate.
  std::vector<std::string> failures;
  for (const Measurement& m : rows)
    if (!m.floor && (m.score.DetectionRate() < 0.9 || m.score.wrongIds > 0))
      failures.push_back(m.name + " found " + std::to_string(m.score.found) + " of " +
                         std::to_string(m.score.markers) + " with " +
                         std::to_string(m.score.wrongIds) + " wrong ids on clean frames");
  return failures;
}

// Covers the floor rows too. A detector whose answers vary between identical passes has timings
// that do not belong to the scored results.
std::vector<std::string> CheckStable(const std::vector<Measurement>& rows) {
  std::vector<std::string> failures;
  for (const Measurement& m : rows)
    if (m.changedResults > 0)
      failures.push_back(m.name + " gave other results on " + std::to_string(m.changedResults) +
                         " timed frames than on its first pass");
  return failures;
}

// Saves the first frame of the first sequence for each kind, so there must be at least one
// sequence with one frame. Characters other than letters and digits become underscores: "a b/c"
// gives the stem "a_b_c".
void WriteExampleFrames(const std::string& folder, const std::string& scenario,
                        const std::map<MarkerKind, RenderedScenario>& rendered) {
  std::filesystem::create_directories(folder);
  std::string stem = scenario;
  // The cast in the loop matters because isalnum is undefined for negative char values other than
  // EOF.
  for (char& c : stem)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  for (const auto& [kind, frames] : rendered)
    cv::imwrite(folder + "/" + stem + "_" + KindName(kind) + ".png", frames.frames[0][0]);
}

// Runs the scenarios, then the summary tables, the memory runs and the goals. Tables go to
// standard output as they are ready and are also gathered in `report` for the output file;
// progress goes to standard error. Returns 1 if a check failed, otherwise 0.
int Compare(const Options& options) {
  const cv::Size size(options.width, options.height);
  const std::vector<cv::Mat> backgrounds = LoadBackgrounds(options.backgrounds);
  std::ostringstream report;
  report << "## pemko-compare: " << size.width << " x " << size.height << ", " << options.markers
         << " markers, " << options.sequences << " sequences of " << options.frames
         << " frames per scenario, " << options.rounds << " timed passes, "
         << (backgrounds.empty() ? std::string("procedural backgrounds")
                                 : std::to_string(backgrounds.size()) + " photographs")
         << ", one thread\n\n";

  std::vector<std::string> failures;
  ScenarioResults results;
  // The ordered map puts the marker-count table in ascending order. Two scenarios with the same
  // marker count would share a key, and the later one would replace the earlier.
  std::map<int, std::vector<Measurement>> byMarkerCount;
  std::vector<std::pair<std::string, std::vector<PoseStepTiming>>> poseSteps;
  const std::vector<Scenario> scenarios = ComparisonScenarios(
      size, options.markers, options.frames, static_cast<int>(backgrounds.size()));
  for (size_t i = 0; i < scenarios.size(); ++i) {
    const Scenario& scenario = scenarios[i];
    // Skipping happens inside the loop so that `i` stays the position in the full list. The seed
    // depends on it: with seed 1, the scenario at index 3 uses 103 whether or not --only is given,
    // so a filtered run shows the same scenes as a full one.
    if (!options.only.empty() && scenario.name.find(options.only) == std::string::npos) continue;
    std::cerr << "scenario " << scenario.name << "\n";
    const std::vector<Sequence> sequences =
        ScenarioSequences(scenario, options.sequences, options.seed * 100 + static_cast<std::uint32_t>(i));
    std::map<MarkerKind, RenderedScenario> rendered;
    // The kinds are drawn from the same sequences, so the detectors face the same scenes with
    // different markers.
    for (MarkerKind kind : kKinds) rendered[kind] = RenderScenario(sequences, kind, backgrounds);
    if (!options.framesFolder.empty())
      WriteExampleFrames(options.framesFolder, scenario.name, rendered);

    // Detectors are built anew for each scenario, so nothing they hold carries over from the
    // previous one.
    std::vector<DetectorRun> runs = ComparisonDetectors(size);
    for (MarkerKind kind : kKinds) runs.push_back(FloorRun(size, kind));
    std::vector<Measurement> rows = MeasureScenario(runs, rendered, options.rounds);

    std::vector<std::string> broken = CheckStable(rows);
    // Only scenarios marked as checked must meet the clean-frame limits; the stability check above
    // applies to the others as well.
    if (scenario.checked) {
      const std::vector<std::string> clean = CheckClean(rows);
      broken.insert(broken.end(), clean.begin(), clean.end());
    }
    if (!broken.empty()) {
      for (const std::string& b : broken) std::cerr << "check failed: " << b << "\n";
      failures.insert(failures.end(), broken.begin(), broken.end());
      // A scenario that failed a check is left out of the report, the marker counts, the pose
      // steps and the results for the goals. The remaining scenarios still run.
      continue;
    }
    report << ScenarioTable(scenario.name, rows);
    results[scenario.name] = rows;
    if (scenario.byMarkerCount) byMarkerCount[scenario.layout.markers] = rows;
    // Pose steps are timed separately, on the frames already rendered for this scenario.
    if (scenario.poseStep)
      poseSteps.emplace_back(scenario.name, MeasurePoseSteps(rendered, size, options.rounds));
    std::cout << ScenarioTable(scenario.name, rows) << std::flush;
  }

  const std::string counts =
      MarkerCountTable({byMarkerCount.begin(), byMarkerCount.end()});
  const std::string steps = PoseStepTable(poseSteps);
  report << counts << steps;
  std::cout << counts << steps;

  // Stays empty with --no-memory, and GoalsTable then receives an empty map.
  std::map<std::string, MemoryFigures> memory;
  if (options.memory) {
    std::cerr << "memory\n";
    std::vector<std::string> names;
    // The pose selection and the peers' pose steps add no memory worth a run of their own.
    for (const DetectorRun& run : ComparisonDetectors(size))
      if (run.name.find("upright jitter") == std::string::npos &&
          run.name.find(" + pose") == std::string::npos)
        names.push_back(run.name);
    // A run is built here just for its name; the child process builds its own floor and finds it
    // by that name.
    names.push_back(FloorRun(size, MarkerKind::Pemko).name);
    // Children load the backgrounds themselves, so the folder is handed on. The quotes keep a path
    // with spaces as one argument in the shell command.
    const std::string extra =
        options.backgrounds.empty() ? "" : "--backgrounds '" + options.backgrounds + "'";
    memory = MeasureMemory(names, options.memoryFrames, extra);
    const std::string table = MemoryTable(names, memory, options.memoryFrames);
    report << table;
    std::cout << table;
  }

  const std::string goals = GoalsTable(results, memory);
  report << goals;
  std::cout << goals;
  // Written after the goals so that the file holds the complete report. The failed checks that
  // follow are printed but not part of the file.
  if (!options.output.empty()) std::ofstream(options.output) << report.str();
  for (const std::string& f : failures) std::cout << "check failed: " << f << "\n";
  return failures.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app{"pemko, OpenCV aruco and AprilTag on the same rendered scenes"};
  app.add_option("--width", options.width, "frame width")->capture_default_str();
  app.add_option("--height", options.height, "frame height")->capture_default_str();
  app.add_option("--markers", options.markers, "markers per frame")->capture_default_str();
  app.add_option("--sequences", options.sequences, "sequences per scenario")
      ->capture_default_str();
  app.add_option("--frames", options.frames, "frames per sequence")->capture_default_str();
  app.add_option("--rounds", options.rounds, "timed passes over all frames")
      ->capture_default_str();
  app.add_option("--seed", options.seed, "seed of the scenes")->capture_default_str();
  app.add_option("--only", options.only, "run only the scenarios whose name contains this");
  app.add_option("--backgrounds", options.backgrounds, "folder of background photographs");
  app.add_option("--output", options.output, "also write the Markdown report to this file");
  app.add_option("--write-frames", options.framesFolder,
                 "write the first frame of every scenario and marker kind to this folder");
  // The leading exclamation mark makes the flag store false, so giving --no-memory clears
  // options.memory.
  app.add_flag("!--no-memory", options.memory, "skip the memory runs");
  app.add_option("--memory-frames", options.memoryFrames, "frames of each memory run")
      ->capture_default_str();
  // The empty group hides the option from the help text, as it is meant for the child processes
  // started by MeasureMemory.
  app.add_option("--memory-run", options.memoryRun)->group("");
  // Returns from main on a parse error and also for --help.
  CLI11_PARSE(app, argc, argv);

  // Set before either branch, so the timed comparison and the memory children both run OpenCV on
  // one thread.
  cv::setNumThreads(1);
  // Must come before Compare: a child that went on to the comparison would start memory children
  // of its own.
  if (!options.memoryRun.empty())
    return RunMemoryChild(options.memoryRun, options.memoryFrames,
                          LoadBackgrounds(options.backgrounds));
  return Compare(options);
}
