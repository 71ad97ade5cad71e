// The process-wide random source of the pose retries. The library seeds it once and never
// again, so its draws run on across markers, frames and detectors.
#ifndef PEMKO_MARKER_JITTER_H
#define PEMKO_MARKER_JITTER_H

#include <random>

namespace pemko {

extern std::mt19937 jitterEngine;                     // seeded with 5489
extern std::normal_distribution<float> cornerJitter;  // mean 0, standard deviation 2 pixels

}  // namespace pemko

#endif  // PEMKO_MARKER_JITTER_H
