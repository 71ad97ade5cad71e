#include "marker/jitter.h"

namespace pemko {

std::mt19937 jitterEngine(5489u);
std::normal_distribution<float> cornerJitter(0.0f, 2.0f);
std::mutex jitterMutex;

void JitterCorners(CvPoint2D32f points[4]) {
  const std::lock_guard<std::mutex> lock(jitterMutex);
  for (int k = 0; k < 4; ++k) {
    // Two separate statements: the first draw goes to y, the second to x.
    points[k].y = points[k].y + cornerJitter(jitterEngine);
    points[k].x = points[k].x + cornerJitter(jitterEngine);
  }
}

}  // namespace pemko
