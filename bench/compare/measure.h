// Times the detectors on the frames of one scenario and scores what they found. A first pass
// over all frames gives each detector's results; every timed pass must reproduce them exactly.
#ifndef PEMKO_BENCH_COMPARE_MEASURE_H
#define PEMKO_BENCH_COMPARE_MEASURE_H

#include <map>
#include <string>
#include <vector>

#include "compare/detectors.h"
#include "compare/scenarios.h"
#include "scoring/scoring.h"

namespace pemko::bench {

struct Measurement {
  std::string name;
  MarkerKind kind;
  bool floor = false;
  std::vector<double> milliseconds;  // one per frame and timed pass
  Score score;                       // of the first pass
  int changedResults = 0;            // timed frames whose results differ from the first pass

  double Median() const;
  double Percentile90() const;
};

// `rounds` timed passes over all sequences. The detectors take turns sequence by sequence, in
// an order that rotates from one sequence to the next, each reset before and run through the
// sequence's frames in order: a detector keeps its caches warm within a sequence, and a slow
// spell of the machine falls on all of them alike.
std::vector<Measurement> MeasureScenario(std::vector<DetectorRun>& runs,
                                         const std::map<MarkerKind, RenderedScenario>& frames,
                                         int rounds);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_COMPARE_MEASURE_H
