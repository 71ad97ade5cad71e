#include "compare/report.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace pemko::bench {

namespace {

const char* const kPemkoApprox = "pemko approx";
const char* const kPemkoSegments = "pemko segments";

std::string Format(const char* format, double value) {
  if (std::isnan(value)) return "–";
  char text[64];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

const Measurement* Find(const std::vector<Measurement>& rows, const std::string& name) {
  for (const Measurement& m : rows)
    if (m.name == name) return &m;
  return nullptr;
}

const Measurement* FloorOf(const std::vector<Measurement>& rows, MarkerKind kind) {
  for (const Measurement& m : rows)
    if (m.floor && m.kind == kind) return &m;
  return nullptr;
}

double FloorMultiple(const std::vector<Measurement>& rows, const Measurement& m) {
  const Measurement* floor = FloorOf(rows, m.kind);
  return floor ? m.Median() / floor->Median() : std::nan("");
}

// The fastest setting of one peer (names starting with `prefix`).
const Measurement* Fastest(const std::vector<Measurement>& rows, const std::string& prefix) {
  const Measurement* best = nullptr;
  for (const Measurement& m : rows)
    if (m.name.rfind(prefix, 0) == 0 && (!best || m.Median() < best->Median())) best = &m;
  return best;
}

std::string Percent(double fraction) { return Format("%.1f %%", 100 * fraction); }

struct Goal {
  std::string text;
  std::string measured;
  bool met;
};

void AddFloorGoal(std::vector<Goal>& goals, const ScenarioResults& results,
                  const std::string& scenario, const std::string& detector, double limit) {
  const auto it = results.find(scenario);
  const Measurement* m = it == results.end() ? nullptr : Find(it->second, detector);
  if (!m) return;
  const double multiple = FloorMultiple(it->second, *m);
  goals.push_back({detector + ", " + scenario + ": at most " + Format("%.1f", limit) +
                       " x the floor",
                   Format("%.2f x", multiple), multiple <= limit});
}

void AddPeerGoal(std::vector<Goal>& goals, const std::vector<Measurement>& rows,
                 const std::string& peer) {
  const Measurement* pemko = Find(rows, kPemkoApprox);
  const Measurement* fastest = Fastest(rows, peer);
  if (!pemko || !fastest) return;
  const double speedup = fastest->Median() / pemko->Median();
  const bool rateOk = pemko->score.DetectionRate() >= fastest->score.DetectionRate();
  goals.push_back({std::string(kPemkoApprox) + ", clean: at least 2 x faster than the fastest " +
                       peer + " setting, at equal or better detection rate",
                   Format("%.2f x faster than ", speedup) + fastest->name + " (found " +
                       Percent(pemko->score.DetectionRate()) + " vs " +
                       Percent(fastest->score.DetectionRate()) + ")",
                   speedup >= 2 && rateOk});
}

void AddTrackingGoal(std::vector<Goal>& goals, const std::vector<Measurement>& rows,
                     const std::string& detector) {
  const Measurement* detection = Find(rows, detector);
  const Measurement* tracking = Find(rows, detector + " + tracking");
  if (!detection || !tracking) return;
  const double ratio = tracking->Median() / detection->Median();
  goals.push_back({detector + " + tracking, clean: no slower than detection",
                   Format("%.2f x the time of detection", ratio), ratio <= 1.0});
}

}  // namespace

std::string ScenarioTable(const std::string& scenario, const std::vector<Measurement>& rows) {
  std::ostringstream out;
  const Measurement* pemko = Find(rows, kPemkoApprox);
  out << "### " << scenario << "\n\n"
      << "| detector | median ms | p90 ms | x pemko approx | x floor | found | wrong id | stray "
         "| duplicate | corner RMS px |\n"
      << "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const Measurement& m : rows) {
    out << "| " << m.name << " | " << Format("%.2f", m.Median()) << " | "
        << Format("%.2f", m.Percentile90()) << " | ";
    if (m.floor) {
      out << " | | | | | | |\n";
      continue;
    }
    out << (pemko ? Format("%.2f", m.Median() / pemko->Median()) : "–") << " | "
        << Format("%.2f", FloorMultiple(rows, m)) << " | "
        << (m.score.markers > 0 ? Percent(m.score.DetectionRate()) : "–") << " | "
        << m.score.wrongIds << " | " << m.score.strays << " | " << m.score.duplicates << " | "
        << Format("%.3f", m.score.CornerRms()) << " |\n";
  }
  out << "\n";
  return out.str();
}

std::string MemoryTable(const std::vector<std::string>& names,
                        const std::map<std::string, MemoryFigures>& figures, int frames) {
  std::ostringstream out;
  out << "### Memory, " << frames << " frames at 1280 x 720 (4 markers, clean)\n\n"
      << "| detector | resident before, MB | peak, MB | peak - before, MB | growth frame 10 to "
      << frames << ", MB | allocations / frame | KB allocated / frame | blocks kept / frame |\n"
      << "|---|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const std::string& name : names) {
    const auto it = figures.find(name);
    if (it == figures.end() || !it->second.ok) {
      out << "| " << name << " | failed | | | | | | |\n";
      continue;
    }
    const MemoryFigures& f = it->second;
    out << "| " << name << " | " << Format("%.1f", f.baselineMb) << " | "
        << Format("%.1f", f.peakMb) << " | " << Format("%.1f", f.peakMb - f.baselineMb) << " | "
        << Format("%.2f", f.afterAllMb - f.afterFirstMb) << " | "
        << Format("%.1f", f.allocationsPerFrame) << " | " << Format("%.1f", f.kilobytesPerFrame)
        << " | " << Format("%.3f", f.liveBlocksPerFrame) << " |\n";
  }
  out << "\n";
  return out.str();
}

std::string GoalsTable(const ScenarioResults& results,
                       const std::map<std::string, MemoryFigures>& memory) {
  std::vector<Goal> goals;
  AddFloorGoal(goals, results, "clean", kPemkoApprox, 1.5);
  const auto clean = results.find("clean");
  if (clean != results.end()) {
    AddPeerGoal(goals, clean->second, "aruco");
    AddPeerGoal(goals, clean->second, "apriltag");
  }
  AddFloorGoal(goals, results, "clean", kPemkoSegments, 2.0);
  if (clean != results.end()) {
    AddTrackingGoal(goals, clean->second, kPemkoApprox);
    AddTrackingGoal(goals, clean->second, kPemkoSegments);
  }
  AddFloorGoal(goals, results, "noise 8", kPemkoApprox, 1.3);
  for (const char* name : {kPemkoApprox, kPemkoSegments}) {
    for (const std::string& detector : {std::string(name), std::string(name) + " + tracking"}) {
      const auto it = memory.find(detector);
      if (it == memory.end() || !it->second.ok) continue;
      const MemoryFigures& f = it->second;
      const double growth = f.afterAllMb - f.afterFirstMb;
      goals.push_back({detector + ": memory flat over the run",
                       Format("%.2f MB growth after frame 10, ", growth) +
                           Format("%.3f blocks kept per frame", f.liveBlocksPerFrame),
                       growth < 0.5 && std::abs(f.liveBlocksPerFrame) < 0.01});
    }
  }

  std::ostringstream out;
  out << "### Goals\n\n| goal | this run | met |\n|---|---|---|\n";
  for (const Goal& g : goals)
    out << "| " << g.text << " | " << g.measured << " | " << (g.met ? "yes" : "**no**") << " |\n";
  out << "\n";
  return out.str();
}

}  // namespace pemko::bench
