// The median of a few dozen values, as the robust line fits take it many times per marker.
// std::nth_element branches on every comparison, and on unordered data half of those branches
// go the wrong way; this selection partitions without branches.
#ifndef PEMKO_REFINE_MEDIAN_H
#define PEMKO_REFINE_MEDIAN_H

#include <vector>

namespace pemko::detail {

// The value at index size / 2 of the values in ascending order (the upper median); the values
// are reordered. They must not be empty, and none may be NaN.
double Median(std::vector<double>& values);

}  // namespace pemko::detail

#endif  // PEMKO_REFINE_MEDIAN_H
