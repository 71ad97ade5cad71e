/*
 * Turns raw 32-bit engine words into reals and integers by plain arithmetic; Uniform uses up two
 * words a call and Integer one, so the call order fixes the results.
 */
#include "render/random.h"

namespace pemko::render {

double Random::Uniform(double lo, double hi) {
  // 53 random bits, the precision of a double.
  const std::uint64_t high = Next() >> 5;
  const std::uint64_t low = Next() >> 6;
  // The 27 high bits move up by 2^26 to make room for the 26 low ones; dividing by 2^53 keeps unit
  // below 1.
  const double unit = (static_cast<double>(high) * 67108864.0 + static_cast<double>(low)) /
                      9007199254740992.0;
  return lo + (hi - lo) * unit;
}

int Random::Integer(int lo, int hi) {
  // Needs hi >= lo, as hi = lo - 1 would make the span 0; for 2 to 5 it is 4, with remainders 0 to
  // 3.
  const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
  return lo + static_cast<int>(Next() % span);
}

}  // namespace pemko::render
