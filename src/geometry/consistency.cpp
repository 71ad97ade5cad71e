// Sign and turn consistency of series and polylines: no two neighbours may bend opposite ways.
// A zero is compatible with either sign, so only strictly opposite neighbours fail.
#include <cstddef>
#include <cstdint>

#include "pemko.h"

namespace pemko {
namespace {

// At least three elements between first and last, inclusive. A reversed range holds none.
bool HoldsThree(unsigned int first, unsigned int last) { return last >= first && last - first >= 2; }

// Lists of fewer than three elements are rejected before size - 1 is formed, which would wrap
// for an empty list.
bool HoldsThree(std::size_t size) { return size >= 3; }

double Turn(const cv::Point_<int>& a, const cv::Point_<int>& b, const cv::Point_<int>& c) {
  // Exact differences: those of 32-bit coordinates need 33 bits.
  const double dx0 = static_cast<double>(std::int64_t{b.x} - a.x);
  const double dy0 = static_cast<double>(std::int64_t{b.y} - a.y);
  const double dx1 = static_cast<double>(std::int64_t{c.x} - b.x);
  const double dy1 = static_cast<double>(std::int64_t{c.y} - b.y);
  return dx0 * dy1 - dy0 * dx1;
}

}  // namespace

bool checkSignConsistency(const std::vector<double>& values, unsigned int first,
                          unsigned int last) {
  if (!HoldsThree(first, last)) return false;
  for (unsigned int i = first; i < last; ++i) {
    if (values[i] * values[i + 1] < 0) return false;
  }
  return true;
}

bool checkSignConsistency(const std::vector<double>& values) {
  if (!HoldsThree(values.size())) return false;
  return checkSignConsistency(values, 0, static_cast<unsigned int>(values.size() - 1));
}

bool checkTurnConsistency(const std::vector<cv::Point_<int>>& points, unsigned int first,
                          unsigned int last) {
  if (!HoldsThree(first, last)) return false;
  double previousTurn = 0;
  for (unsigned int i = first + 1; i < last; ++i) {
    const double turn = Turn(points[i - 1], points[i], points[i + 1]);
    if (previousTurn * turn < 0) return false;
    previousTurn = turn;
  }
  return true;
}

bool checkTurnConsistency(const std::vector<cv::Point_<int>>& points) {
  if (!HoldsThree(points.size())) return false;
  return checkTurnConsistency(points, 0, static_cast<unsigned int>(points.size() - 1));
}

}  // namespace pemko
