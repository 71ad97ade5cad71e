/*
 * Turns measurements into Markdown tables: one per scenario, one over marker counts, one of memory
 * figures and one of goals. Rows are matched by detector name, where suffixes such as " + pose"
 * and " + tracking" are part of the key; the floor is matched by marker kind and is what other
 * times of that kind are divided by. A renamed detector or scenario therefore drops its goals from
 * GoalsTable instead of failing them. Missing figures travel as NaN, which Format prints as a
 * dash.
 */
#include "compare/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace pemko::bench {

namespace {

const char* const kPemkoApprox = "pemko approx";
const char* const kPemkoSegments = "pemko segments";

// The format has to take exactly one double. NaN is caught before formatting, so a unit in the
// format disappears with the number, and text beyond 63 characters is cut.
std::string Format(const char* format, double value) {
  if (std::isnan(value)) return "–";
  char text[64];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

// First row with exactly this name, or null. The pointer goes into `rows` and holds only as long
// as that vector is left unchanged.
const Measurement* Find(const std::vector<Measurement>& rows, const std::string& name) {
  for (const Measurement& m : rows)
    if (m.name == name) return &m;
  return nullptr;
}

// Each marker kind has its own floor, because each kind is rendered into frames of its own. Null
// if the rows hold none for this kind.
const Measurement* FloorOf(const std::vector<Measurement>& rows, MarkerKind kind) {
  for (const Measurement& m : rows)
    if (m.floor && m.kind == kind) return &m;
  return nullptr;
}

// A median of 2.6 ms over a floor of 2.0 ms gives 1.3. Without a floor the result is NaN, which
// prints as a dash and fails any comparison with a limit.
double FloorMultiple(const std::vector<Measurement>& rows, const Measurement& m) {
  const Measurement* floor = FloorOf(rows, m.kind);
  return floor ? m.Median() / floor->Median() : std::nan("");
}

const char* const kWithPose = " + pose";

// The size is compared first, since the subtraction would wrap round for a text shorter than
// `end`.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The fastest setting of one peer with its pose step (names starting with `prefix`).
const Measurement* Fastest(const std::vector<Measurement>& rows, const std::string& prefix) {
  // rfind with position 0 matches at the very start only, which makes it a prefix test. On equal
  // medians the earlier row stays, and null means that no row has both the prefix and the pose
  // suffix.
  const Measurement* best = nullptr;
  for (const Measurement& m : rows)
    if (m.name.rfind(prefix, 0) == 0 && EndsWith(m.name, kWithPose) &&
        (!best || m.Median() < best->Median()))
      best = &m;
  return best;
}

std::string Percent(double fraction) { return Format("%.1f %%", 100 * fraction); }

// Nearest rank, without averaging the middle pair: q = 0.5 takes the third smallest of 5 values
// and the second smallest of 4. q has to be above 0 and at most 1.
double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return std::nan("");
  const size_t k = static_cast<size_t>(std::ceil(q * values.size())) - 1;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(k), values.end());
  return values[k];
}

// The pose columns: rotation error median, share of poses more than 10 degrees off, position
// error median; dashes for a detector without a pose step.
std::string PoseCells(const Score& score) {
  // Returns three cells without the outer bars, which ScenarioTable adds, so both branches must
  // keep exactly two bars.
  const std::vector<double>& r = score.rotationErrors;
  if (r.empty()) return "– | – | –";
  // An error of exactly 10 degrees isn't counted; 3 of 40 errors above it print as 7.5 %.
  const double wrong =
      static_cast<double>(std::count_if(r.begin(), r.end(), [](double e) { return e > 10; })) /
      r.size();
  return Format("%.2f", Quantile(r, 0.5)) + " | " + Percent(wrong) + " | " +
         Format("%.2f %%", Quantile(score.positionErrors, 0.5));
}

// A finished row of the goals table: the texts are formatted when the goal is added, and
// GoalsTable only prints them.
struct Goal {
  std::string text;
  std::string measured;
  bool met;
};

void AddFloorGoal(std::vector<Goal>& goals, const ScenarioResults& results,
                  const std::string& scenario, const std::string& detector, double limit) {
  const auto it = results.find(scenario);
  const Measurement* m = it == results.end() ? nullptr : Find(it->second, detector);
  // A scenario or detector that wasn't measured adds no row, rather than a goal that isn't met.
  if (!m) return;
  // If the floor is missing this is NaN, so the row shows a dash and counts as not met.
  const double multiple = FloorMultiple(it->second, *m);
  goals.push_back({detector + ", " + scenario + ": at most " + Format("%.1f", limit) +
                       " x the floor",
                   Format("%.2f x", multiple), multiple <= limit});
}

void AddPeerGoal(std::vector<Goal>& goals, const std::vector<Measurement>& rows,
                 const std::string& peer) {
  const Measurement* pemko = Find(rows, kPemkoApprox);
  // Only peer rows with their pose step compete, and the fastest may be a different setting from
  // run to run; its name goes into the measured text.
  const Measurement* fastest = Fastest(rows, peer);
  if (!pemko || !fastest) return;
  // Above 1 means pemko is faster: 6.0 ms against 2.5 ms gives 2.4. Speed alone isn't enough, as
  // the detection rate must not be lower than that of the same peer setting.
  const double speedup = fastest->Median() / pemko->Median();
  const bool rateOk = pemko->score.DetectionRate() >= fastest->score.DetectionRate();
  goals.push_back({std::string(kPemkoApprox) + ", clean: at least 2 x faster than the fastest " +
                       peer + " setting with its pose step, at equal or better detection rate",
                   Format("%.2f x faster than ", speedup) + fastest->name + " (found " +
                       Percent(pemko->score.DetectionRate()) + " vs " +
                       Percent(fastest->score.DetectionRate()) + ")",
                   speedup >= 2 && rateOk});
}

void AddTrackingGoal(std::vector<Goal>& goals, const std::vector<Measurement>& rows,
                     const std::string& detector) {
  const Measurement* detection = Find(rows, detector);
  // Relies on the tracking row being named after the detection row plus this suffix.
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
         "| duplicate | corner RMS px | rotation median ° | > 10° off | position median |\n"
      << "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const Measurement& m : rows) {
    out << "| " << m.name << " | " << Format("%.2f", m.Median()) << " | "
        << Format("%.2f", m.Percentile90()) << " | ";
    if (m.floor) {
      // Ten empty cells, which with name, median and 90th percentile fill the 13 columns. Adding a
      // column means changing the header, the alignment row, this line and the full row below.
      out << " | | | | | | | | | |\n";
      continue;
    }
    // The ratio needs the pemko approx row, and the share found needs markers in the frames; a
    // dash stands in for either. Strays are still counted in frames without markers.
    out << (pemko ? Format("%.2f", m.Median() / pemko->Median()) : "–") << " | "
        << Format("%.2f", FloorMultiple(rows, m)) << " | "
        << (m.score.markers > 0 ? Percent(m.score.DetectionRate()) : "–") << " | "
        << m.score.wrongIds << " | " << m.score.strays << " | " << m.score.duplicates << " | "
        << Format("%.3f", m.score.CornerRms()) << " | " << PoseCells(m.score) << " |\n";
  }
  out << "\n";
  return out.str();
}

std::string MarkerCountTable(const std::vector<std::pair<int, std::vector<Measurement>>>& counts) {
  if (counts.empty()) return "";
  std::ostringstream out;
  out << "### Time per marker count, clean frames, markers leaning any way\n\n"
      << "median ms (x floor)\n\n| detector |";
  for (const auto& [markers, rows] : counts) out << " " << markers << (markers == 1 ? " marker |" : " markers |");
  out << "\n|---|";
  for (size_t i = 0; i < counts.size(); ++i) out << "---:|";
  out << "\n";
  for (const Measurement& first : counts.front().second) {
    // Only pemko's floor gets a row here; the floors of the other kinds still serve as divisors in
    // FloorMultiple.
    if (first.floor && first.kind != MarkerKind::Pemko) continue;
    out << "| " << first.name << " |";
    for (const auto& [markers, rows] : counts) {
      // Looked up by name, so the rows may be ordered differently per count. A detector absent
      // from the first count gets no row at all.
      const Measurement* m = Find(rows, first.name);
      if (!m) {
        out << " – |";
        continue;
      }
      out << " " << Format("%.2f", m->Median());
      if (!m->floor) out << " (" << Format("%.2f", FloorMultiple(rows, *m)) << ")";
      out << " |";
    }
    out << "\n";
  }
  out << "\n";
  return out.str();
}

std::string MemoryTable(const std::vector<std::string>& names,
                        const std::map<std::string, MemoryFigures>& figures, int frames) {
  std::ostringstream out;
  // Frame size, marker count and "clean" are fixed text; a change to how the memory run is set up
  // has to be repeated here.
  out << "### Memory, " << frames << " frames at 1280 x 720 (4 markers, clean)\n\n"
      << "| detector | resident before, MB | peak, MB | peak - before, MB | growth frame 10 to "
      << frames << ", MB | allocations / frame | KB allocated / frame | blocks kept / frame |\n"
      << "|---|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const std::string& name : names) {
    const auto it = figures.find(name);
    // A detector without figures and one whose run wasn't ok look the same: "failed" and six empty
    // cells.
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
  // The scenario names must match those in ComparisonScenarios letter for letter. The order of
  // these calls is the order of the rows.
  AddFloorGoal(goals, results, "clean", kPemkoApprox, 1.3);
  AddFloorGoal(goals, results, "clean, 10 markers", kPemkoApprox, 2.0);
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
  // Four detectors are checked: both paths, each with and without tracking.
  for (const char* name : {kPemkoApprox, kPemkoSegments}) {
    for (const std::string& detector : {std::string(name), std::string(name) + " + tracking"}) {
      const auto it = memory.find(detector);
      if (it == memory.end() || !it->second.ok) continue;
      const MemoryFigures& f = it->second;
      const double growth = f.afterAllMb - f.afterFirstMb;
      // Growth is signed, so shrinking memory passes, while the blocks kept count in either
      // direction: -0.02 per frame fails just as 0.02 does.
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
