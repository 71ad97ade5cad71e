// Large markers: their frames come out of the adaptive threshold hollow, and the inner boundary
// of the frame must not be listed as a second marker.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "detector/rendered_frames.h"

namespace pemko::test {
namespace {

using LargeCase = std::tuple<int, bool>;  // side in pixels, segment path

class LargeMarkerTest : public ::testing::TestWithParam<LargeCase> {
 protected:
  LargeMarkerTest() {
    Configure(detector, kHdCamera);
    render::PoseLayout layout;
    layout.centre = {640, 360};
    layout.side = std::get<0>(GetParam());
    layout.tiltBack = 20;
    layout.roll = 30;
    frame = RenderScene(kHdCamera, {{Placed(6, kHdCamera, layout)}});
  }

  void ExpectOnlyTheOuterOutline(const char* call) {
    SCOPED_TRACE(call);
    ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);
    EXPECT_EQ(detector.GetMarker(0).id, 6);
    EXPECT_LT(CornerError(detector.GetMarker(0), frame.truth.markers[0]), kCornerTolerance);
  }

  Detector detector;
  render::Frame frame;
};

TEST_P(LargeMarkerTest, OneMarkerOnTheOuterOutline) {
  const bool useSegments = std::get<1>(GetParam());
  Detect(detector, frame.image, useSegments, false);
  ExpectOnlyTheOuterOutline("detection");
  Detect(detector, frame.image, useSegments, true);
  ExpectOnlyTheOuterOutline("tracking the detected marker");
  Detect(detector, frame.image, useSegments, true);
  ExpectOnlyTheOuterOutline("tracking the tracked marker");
}

TEST_P(LargeMarkerTest, OneMarkerWhenTrackingFromAnEmptyList) {
  Detect(detector, frame.image, std::get<1>(GetParam()), true);
  ExpectOnlyTheOuterOutline("tracking");
}

INSTANTIATE_TEST_SUITE_P(Sides, LargeMarkerTest,
                         ::testing::Combine(::testing::Values(200, 400), ::testing::Bool()),
                         [](const auto& info) {
                           return "Side" + std::to_string(std::get<0>(info.param)) +
                                  PathName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace pemko::test
