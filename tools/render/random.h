// A seeded random source whose draws are the same on every platform: the standard Mersenne
// Twister with our own conversion to real numbers (the standard distributions may differ
// between library implementations).
#ifndef PEMKO_TOOLS_RENDER_RANDOM_H
#define PEMKO_TOOLS_RENDER_RANDOM_H

#include <cstdint>
#include <random>

namespace pemko::render {

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}

  // In [lo, hi).
  double Uniform(double lo, double hi);
  // In [lo, hi], integers.
  int Integer(int lo, int hi);
  std::uint32_t Next() { return static_cast<std::uint32_t>(engine_()); }

 private:
  std::mt19937 engine_;
};

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_RANDOM_H
