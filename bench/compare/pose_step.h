// The pose step alone, per marker: pemko's marker construction (which solves the pose), ArUco's
// cv::solvePnP with SOLVEPNP_IPPE_SQUARE and AprilTag's estimate_tag_pose, each timed on the
// markers its own detector finds in the frames of its own marker kind.
#ifndef PEMKO_BENCH_COMPARE_POSE_STEP_H
#define PEMKO_BENCH_COMPARE_POSE_STEP_H

#include <opencv2/core.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "compare/scenarios.h"

namespace pemko::bench {

struct PoseStepTiming {
  std::string name;
  std::vector<double> microseconds;  // one per marker and pass
};

// `rounds` passes over every marker found in the frames.
std::vector<PoseStepTiming> MeasurePoseSteps(const std::map<MarkerKind, RenderedScenario>& frames,
                                             cv::Size size, int rounds);

// A row per pose step, a column per scenario: median and 90th percentile.
std::string PoseStepTable(
    const std::vector<std::pair<std::string, std::vector<PoseStepTiming>>>& byScenario);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_COMPARE_POSE_STEP_H
