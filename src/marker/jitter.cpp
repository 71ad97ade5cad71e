#include "marker/jitter.h"

namespace pemko {

std::mt19937 jitterEngine(5489u);
std::normal_distribution<float> cornerJitter(0.0f, 2.0f);

}  // namespace pemko
