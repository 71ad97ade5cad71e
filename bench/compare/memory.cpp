/*
 * Measures memory in child processes. MeasureMemory starts this executable again for each name
 * with --memory-run, and that leads the child to RunMemoryChild, which runs the detector over
 * prepared frames and prints one line of figures. The parent reads the line back by position, so
 * the order of the fields printed and parsed must stay the same.
 */
#include "compare/memory.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "compare/allocation_counter.h"
#include "compare/detectors.h"
#include "compare/floor.h"
#include "scenes/layout.h"
#include "scenes/draw.h"

namespace pemko::bench {

namespace {

// Allocations are counted from this frame on, so a run needs more than 100 frames; 1000 frames
// leave 900 counted.
constexpr int kSettledAfter = 100;
constexpr int kDistinctFrames = 50;

// A field of /proc/self/status, in megabytes.
double StatusMb(const std::string& field) {
  // The kernel gives these values in kB: "VmRSS: 204800 kB" returns 200. The colon in the match
  // keeps longer field names out, and a field that is not found gives 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  return 0;
}

// Makes VmHWM start again from the present resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string ExecutablePath() {
  char path[4096];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

int RunMemoryChild(const std::string& name, int frames, const std::vector<cv::Mat>& backgrounds) {
  const cv::Size size(1280, 720);
  // The whole list is built before the baseline is read, so set-up memory of the unused detectors
  // is in the baseline.
  std::vector<DetectorRun> runs = ComparisonDetectors(size);
  runs.push_back(FloorRun(size, MarkerKind::Pemko));
  DetectorRun* run = nullptr;
  // Points into `runs`, which must not grow after this.
  for (DetectorRun& r : runs)
    if (r.name == name) run = &r;
  if (run == nullptr) {
    std::cerr << "no detector called " << name << "\n";
    return 2;
  }
  LayoutOptions layout;
  layout.size = size;
  layout.backgrounds = static_cast<int>(backgrounds.size());
  std::vector<cv::Mat> images;
  // Adds whole sequences with seeds 777, 778 and so on until there are at least 50 images, so
  // there may be a few more.
  for (unsigned s = 0; images.size() < kDistinctFrames; ++s)
    for (const Scene& scene : MakeSequence(layout, 777 + s))
      images.push_back(DrawScene(scene, run->kind, backgrounds));

  MemoryFigures figures;
  figures.baselineMb = StatusMb("VmRSS");
  // Comes after the rendering, so the peak covers the detector's run and not the drawing of the
  // frames.
  ResetPeak();
  run->reset();
  Detections found;
  AllocationCounts settled;
  for (int f = 0; f < frames; ++f) {
    // Taken before frame 100 is detected, so that frame is the first one counted.
    if (f == kSettledAfter) settled = CurrentAllocationCounts();
    run->detect(images[static_cast<size_t>(f) % images.size()], found);
    if (f + 1 == 10) figures.afterFirstMb = StatusMb("VmRSS");
  }
  // Read before StatusMb, whose own stream and strings would otherwise be counted.
  const AllocationCounts end = CurrentAllocationCounts();
  figures.afterAllMb = StatusMb("VmRSS");
  figures.peakMb = StatusMb("VmHWM");
  const double counted = frames - kSettledAfter;
  // The last figure is the growth in live blocks: 1800 new blocks and 900 frees over 900 frames
  // print 1.
  std::cout << "memory " << figures.baselineMb << ' ' << figures.peakMb << ' '
            << figures.afterFirstMb << ' ' << figures.afterAllMb << ' '
            << (end.allocations - settled.allocations) / counted << ' '
            << (end.bytes - settled.bytes) / counted / 1024.0 << ' '
            << ((end.newBlocks - settled.newBlocks) - (end.frees - settled.frees)) / counted
            << "\n";
  return 0;
}

std::map<std::string, MemoryFigures> MeasureMemory(const std::vector<std::string>& names,
                                                   int frames, const std::string& extraArguments) {
  const std::string executable = ExecutablePath();
  // Destroying an entry calls pclose, which waits for that child. If popen fails the pointer is
  // null and the deleter is not run.
  std::vector<std::unique_ptr<FILE, int (*)(FILE*)>> children;
  for (const std::string& name : names) {
    const std::string command = Quoted(executable) + " " + extraArguments + " --memory-run " +
                                Quoted(name) + " --memory-frames " + std::to_string(frames);
    // Starting the children before reading from any lets them run side by side.
    children.emplace_back(popen(command.c_str(), "r"), pclose);
  }
  std::map<std::string, MemoryFigures> result;
  for (size_t i = 0; i < names.size(); ++i) {
    MemoryFigures figures;
    std::ostringstream output;
    if (children[i]) {
      char buffer[512];
      while (std::fgets(buffer, sizeof(buffer), children[i].get())) output << buffer;
    }
    std::istringstream line(output.str());
    std::string tag;
    line >> tag >> figures.baselineMb >> figures.peakMb >> figures.afterFirstMb >>
        figures.afterAllMb >> figures.allocationsPerFrame >> figures.kilobytesPerFrame >>
        figures.liveBlocksPerFrame;
    // A child that printed nothing, or too few numbers, leaves ok false but still gets an entry in
    // the map.
    figures.ok = tag == "memory" && !line.fail();
    result[names[i]] = figures;
  }
  return result;
}

}  // namespace pemko::bench
