// The process-wide random source of the pose retries. The library seeds it once and never
// again, so its draws run on across markers, frames and detectors.
#ifndef PEMKO_MARKER_JITTER_H
#define PEMKO_MARKER_JITTER_H

#include <opencv2/core/types_c.h>

#include <mutex>
#include <random>

namespace pemko {

extern std::mt19937 jitterEngine;                     // seeded with 5489
extern std::normal_distribution<float> cornerJitter;  // mean 0, standard deviation 2 pixels
// Held for every use of the two above: markers built on several threads at once draw in turn,
// each retry's eight draws together (which thread gets which draws is then a matter of timing).
extern std::mutex jitterMutex;

// Adds a draw to y, then one to x, of each of the four points, in corner order.
void JitterCorners(CvPoint2D32f points[4]);

}  // namespace pemko

#endif  // PEMKO_MARKER_JITTER_H
