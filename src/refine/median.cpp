#include "refine/median.h"

#include <algorithm>
#include <cstddef>

namespace pemko::detail {
namespace {

// Below this many values, ranks are counted outright.
constexpr std::size_t kCountedRange = 12;

// Moves the values in [lo, hi) that `before` holds for to the front of the range, and returns
// where the others start. Each value is written in place whichever side it goes to, so the
// loop has no branch.
template <typename Before>
std::size_t Partition(double* values, std::size_t lo, std::size_t hi, Before before) {
  std::size_t split = lo;
  for (std::size_t j = lo; j < hi; ++j) {
    const double value = values[j];
    const bool goesFirst = before(value);
    values[j] = values[split];
    values[split] = value;
    split += goesFirst;
  }
  return split;
}

double MedianOfThree(double a, double b, double c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The value of rank k among [lo, hi): the one with at most k - lo smaller values in the range
// and more than k - lo values no larger.
double CountedRank(const double* values, std::size_t lo, std::size_t hi, std::size_t k) {
  for (std::size_t i = lo; i < hi; ++i) {
    std::size_t less = 0;
    std::size_t notMore = 0;
    for (std::size_t j = lo; j < hi; ++j) {
      less += values[j] < values[i];
      notMore += values[j] <= values[i];
    }
    if (lo + less <= k && k < lo + notMore) return values[i];
  }
  return values[k];
}

// Quickselect: the values below the pivot, then those equal to it, go to the front; the rank
// lies in one of the three parts. The pivot is one of the values, so every round shrinks the
// range.
double Select(double* values, std::size_t size, std::size_t k) {
  std::size_t lo = 0;
  std::size_t hi = size;
  while (hi - lo > kCountedRange) {
    const double pivot = MedianOfThree(values[lo], values[lo + (hi - lo) / 2], values[hi - 1]);
    const std::size_t less = Partition(values, lo, hi, [pivot](double v) { return v < pivot; });
    if (k < less) {
      hi = less;
      continue;
    }
    const std::size_t equal = Partition(values, less, hi, [pivot](double v) { return v <= pivot; });
    if (k < equal) return pivot;
    lo = equal;
  }
  return CountedRank(values, lo, hi, k);
}

}  // namespace

double Median(std::vector<double>& values) {
  return Select(values.data(), values.size(), values.size() / 2);
}

}  // namespace pemko::detail
