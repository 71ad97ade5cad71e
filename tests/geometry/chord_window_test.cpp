/*
 * Tests DistanceBound, which can tell from an earlier measurement that no point of a grown window
 * reaches a threshold, and HasExactNumerators. The bound is used in a fixed order: Add the
 * interior points, Rebase on a measured chord, Add the newer points, then ask RulesOutCut about a
 * later chord.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "geometry/chord_window.h"

namespace pemko::test {
namespace {

using detail::Chord;
using detail::DistanceBound;
using detail::MakeChord;
using detail::Numerator;

double LargestDistance(const std::vector<CvPoint>& points, const Chord& chord) {
  double largest = 0;
  for (const CvPoint& p : points) largest = std::max(largest, Numerator(p, chord) / chord.length);
  return largest;
}

// A bound that rules a window out must be right: the window's largest distance lies below the
// threshold. Random walks from the origin, as contours are, measured at one chord and bounded at
// a later one.
TEST(DistanceBound, NeverRulesOutAWindowThatReachesTheThreshold) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> step(-1, 1);
  std::uniform_int_distribution<int> length(3, 80);
  std::uniform_real_distribution<double> threshold(0.5, 10);
  int ruledOut = 0;
  int reached = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    const CvPoint origin = cvPoint(100, 100);
    std::vector<CvPoint> walk{origin};
    const int drift = step(random);
    const int total = length(random);
    for (int i = 0; i < total; ++i) {
      const CvPoint& last = walk.back();
      // One to the right each time, and up by 0 or 1. Integer division rounds toward zero, so
      // drift -1 gives a level walk, drift 0 rises on one outcome of step in three and drift 1 on
      // two.
      walk.push_back(cvPoint(last.x + 1, last.y + (step(random) + drift + 1) / 2));
    }
    // At least 2, so the first window has an interior point; at most total - 1, so a later end
    // still exists.
    std::uniform_int_distribution<int> split(2, total - 1);
    const int measured = split(random);
    const int later = measured + std::uniform_int_distribution<int>(1, total - measured)(random);
    const double t = threshold(random);

    DistanceBound bound(origin);
    for (int i = 1; i < measured; ++i) bound.Add(walk[i]);
    const Chord first = MakeChord(origin, walk[measured]);
    bound.Rebase(first, LargestDistance({walk.begin() + 1, walk.begin() + measured}, first));
    // The old end walk[measured] becomes an interior point of the longer window, so adding starts
    // there.
    for (int i = measured; i < later; ++i) bound.Add(walk[i]);

    const Chord second = MakeChord(origin, walk[later]);
    const double actual = LargestDistance({walk.begin() + 1, walk.begin() + later}, second);
    if (actual >= t) ++reached;
    if (!bound.RulesOutCut(second.dx, second.dy, t)) continue;
    ++ruledOut;
    ASSERT_LT(actual, t) << "trial " << trial;
  }
  // Without these counts the test could pass by never ruling anything out or never meeting a
  // window that reaches the threshold.
  EXPECT_GT(ruledOut, 5000);
  EXPECT_GT(reached, 1000);
}

TEST(DistanceBound, RulesOutNothingBeforeAMeasurement) {
  DistanceBound bound(cvPoint(0, 0));
  bound.Add(cvPoint(1, 0));
  // The points all lie on one line, yet without a Rebase the bound must answer false even at
  // threshold 100.
  EXPECT_FALSE(bound.RulesOutCut(2, 0, 100));
}

TEST(ExactNumerators, HoldForImageSizedSpans) {
  const std::vector<CvPoint> image{cvPoint(0, 0), cvPoint(40000, -3000)};
  const std::vector<CvPoint> huge{cvPoint(-(1 << 24), 0), cvPoint(1 << 24, 0)};
  EXPECT_TRUE(detail::HasExactNumerators(image.data(), 2));
  EXPECT_FALSE(detail::HasExactNumerators(huge.data(), 2));
  EXPECT_TRUE(detail::HasExactNumerators(nullptr, 0));
}

}  // namespace
}  // namespace pemko::test
