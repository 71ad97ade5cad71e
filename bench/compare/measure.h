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

// `rounds` timed passes; in each, the detectors take turns in a rotating order, each over all
// frames (tracking detectors sequence by sequence, reset before each), so that a slow spell of
// the machine does not fall on one detector only.
std::vector<Measurement> MeasureScenario(std::vector<DetectorRun>& runs,
                                         const std::map<MarkerKind, RenderedScenario>& frames,
                                         int rounds);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_COMPARE_MEASURE_H
