// Saves and restores the process-wide quad thresholds around a test.
#ifndef PEMKO_TESTS_SUPPORT_QUAD_THRESHOLD_GUARD_H
#define PEMKO_TESTS_SUPPORT_QUAD_THRESHOLD_GUARD_H

#include <gtest/gtest.h>

#include "pemko.h"

namespace pemko::test {

// Detectors write the process-wide quad thresholds; every test puts them back as it found them.
class QuadThresholdGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    savedArea_ = Quad::minQuadArea;
    savedEdge_ = Quad::minQuadEdgeLength;
  }
  void TearDown() override {
    Quad::minQuadArea = savedArea_;
    Quad::minQuadEdgeLength = savedEdge_;
  }

 private:
  double savedArea_ = 0;
  double savedEdge_ = 0;
};

}  // namespace pemko::test

#endif  // PEMKO_TESTS_SUPPORT_QUAD_THRESHOLD_GUARD_H
