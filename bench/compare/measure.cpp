/*
 * Turns runs and rendered frames into Measurements in two stages. FirstPass scores each detector
 * and stores its results. The timed rounds then repeat the sequences, add one duration per frame
 * and count the frames whose results differ from the stored ones. Runs, expected results and
 * measurements share the same index throughout.
 */
#include "compare/measure.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pemko::bench {

namespace {

// Nearest-rank quantile for q above 0: with 10 values, 0.5 picks the fifth smallest and 0.9 the
// ninth. The vector is taken by value because nth_element reorders it. No values give NaN.
double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return std::nan("");
  const size_t k = static_cast<size_t>(std::ceil(q * values.size())) - 1;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(k), values.end());
  return values[k];
}

// Exact comparison of ids and corners, in order; poses are not compared.
bool Same(const Detections& a, const Detections& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id) return false;
    for (int k = 0; k < 4; ++k)
      if (a[i].corners[k] != b[i].corners[k]) return false;
  }
  return true;
}

using Results = std::vector<std::vector<Detections>>;  // [sequence][frame]

Results FirstPass(DetectorRun& run, const RenderedScenario& scenario, Measurement& m) {
  Results results;
  for (size_t s = 0; s < scenario.frames.size(); ++s) {
    run.reset();
    results.emplace_back();
    for (size_t f = 0; f < scenario.frames[s].size(); ++f) {
      Detections found;
      run.detect(scenario.frames[s][f], found);
      if (!run.floor) m.score += ScoreFrame(scenario.truth[s][f], found, run.pemkoOrder);
      results.back().push_back(found);
    }
  }
  return results;
}

void TimedSequence(DetectorRun& run, const RenderedScenario& scenario, size_t s,
                   const Results& expected, Measurement& m) {
  // Reused across the frames, so its capacity is not allocated again for each timing.
  Detections found;
  run.reset();
  for (size_t f = 0; f < scenario.frames[s].size(); ++f) {
    const auto start = std::chrono::steady_clock::now();
    run.detect(scenario.frames[s][f], found);
    const auto stop = std::chrono::steady_clock::now();
    m.milliseconds.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    // Compared after the clock has stopped, so the check costs no measured time.
    if (!Same(found, expected[s][f])) ++m.changedResults;
  }
}

}  // namespace

double Measurement::Median() const { return Quantile(milliseconds, 0.5); }

double Measurement::Percentile90() const { return Quantile(milliseconds, 0.9); }

std::vector<Measurement> MeasureScenario(std::vector<DetectorRun>& runs,
                                         const std::map<MarkerKind, RenderedScenario>& frames,
                                         int rounds) {
  std::vector<Measurement> measurements;
  std::vector<Results> expected;
  for (DetectorRun& run : runs) {
    Measurement m;
    m.name = run.name;
    m.kind = run.kind;
    m.floor = run.floor;
    expected.push_back(FirstPass(run, frames.at(run.kind), m));
    measurements.push_back(m);
  }
  // Read from the first kind, so the kinds must have equal numbers of sequences.
  const size_t sequences = frames.begin()->second.frames.size();
  size_t turn = 0;
  for (int round = 0; round < rounds; ++round)
    for (size_t s = 0; s < sequences; ++s, ++turn)
      for (size_t i = 0; i < runs.size(); ++i) {
        // With three runs, turn 0 goes 0, 1, 2 and turn 1 goes 1, 2, 0. The turn carries on across
        // rounds.
        const size_t r = (i + turn) % runs.size();
        TimedSequence(runs[r], frames.at(runs[r].kind), s, expected[r], measurements[r]);
      }
  return measurements;
}

}  // namespace pemko::bench
