/*
 * Checks Median against a plain sort, for several kinds of value sets and sizes with 200 random
 * sets each. Median may reorder its argument, so it works on a copy; afterwards both vectors are
 * sorted and compared to show that no value was lost or altered. The generator is seeded from the
 * case, so a failure comes back with the same values.
 */
#include "refine/median.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace pemko::detail {
namespace {

double UpperMedianBySort(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // For an even count this is the higher of the two middle values: 12 values give index 6, the
  // seventh smallest. The input must not be empty.
  return values[values.size() / 2];
}

// Value sets that send a quickselect down its different paths: distinct values, runs of ties
// (the pivot's own part), every value equal, and input already ordered either way.
enum class Kind { kDistinct, kFewLevels, kAllEqual, kAscending, kDescending };

std::vector<double> Values(Kind kind, int size, std::mt19937& random) {
  std::normal_distribution<double> normal(0, 2);
  std::vector<double> values;
  for (int i = 0; i < size; ++i) {
    const double draw = normal(random);
    values.push_back(kind == Kind::kFewLevels  ? std::round(draw)
                     : kind == Kind::kAllEqual ? 1.5
                                               : draw);
  }
  if (kind == Kind::kAscending) std::sort(values.begin(), values.end());
  if (kind == Kind::kDescending) std::sort(values.rbegin(), values.rend());
  return values;
}

struct MedianCase {
  Kind kind;
  int size;
};

class MedianTest : public ::testing::TestWithParam<MedianCase> {};

TEST_P(MedianTest, IsTheUpperMedianOfTheSortedValues) {
  // The kinds count from 0 to 4, less than the factor 7, so no two cases share a seed: size 1
  // takes 7 to 11, size 2 takes 14 to 18.
  std::mt19937 random(
      static_cast<unsigned>(GetParam().size * 7 + static_cast<int>(GetParam().kind)));
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<double> values = Values(GetParam().kind, GetParam().size, random);
    const double expected = UpperMedianBySort(values);
    std::vector<double> reordered = values;
    // Exact comparison is right here, as the upper median is one of the values and nothing is
    // averaged.
    ASSERT_EQ(Median(reordered), expected) << "trial " << trial;
    std::sort(reordered.begin(), reordered.end());
    std::sort(values.begin(), values.end());
    ASSERT_EQ(reordered, values) << "the values are only reordered";
  }
}

std::vector<MedianCase> Cases() {
  std::vector<MedianCase> cases;
  for (Kind kind :
       {Kind::kDistinct, Kind::kFewLevels, Kind::kAllEqual, Kind::kAscending, Kind::kDescending}) {
    for (int size : {1, 2, 3, 12, 13, 24, 48, 200}) cases.push_back({kind, size});
  }
  return cases;
}

std::string Name(const ::testing::TestParamInfo<MedianCase>& info) {
  // Indexed by the value of Kind, so the names must keep the order of the enum.
  static const char* const kNames[] = {"Distinct", "FewLevels", "AllEqual", "Ascending",
                                       "Descending"};
  return std::string(kNames[static_cast<int>(info.param.kind)]) + "_" +
         std::to_string(info.param.size);
}

INSTANTIATE_TEST_SUITE_P(Sets, MedianTest, ::testing::ValuesIn(Cases()), Name);

}  // namespace
}  // namespace pemko::detail
