// Large markers: their frames come out of the adaptive threshold hollow, and the inner boundary
// of the frame must not be listed as a second marker.
#include <gtest/gtest.h>

#include <ostream>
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

// A patch over the outline of a large marker, as an occluder, may leave the inner boundary of
// its hollow frame as a second quad of the same id, which then pokes out of the outer one.
struct PatchedCase {
  std::string name;
  render::PoseLayout layout;
  render::Patch patch;
  bool noisy;  // blur of 1 pixel and noise of 5 grey levels
  bool useSegments;
};

void PrintTo(const PatchedCase& c, std::ostream* os) { *os << c.name; }

class PatchedLargeMarkerTest : public ::testing::TestWithParam<PatchedCase> {};

TEST_P(PatchedLargeMarkerTest, InnerCopyIsDropped) {
  const PatchedCase& c = GetParam();
  render::PlacedMarker marker = Placed(6, kHdCamera, c.layout);
  marker.patches.push_back(c.patch);
  render::Degradations degradations;
  if (c.noisy) {
    degradations.blurSigma = 1;
    degradations.noiseSigma = 5;
  }
  const render::Frame frame =
      render::RenderFrame(kHdCamera, render::GreyBackground(kHdCamera.Size(), 128), {{marker}},
                          {}, degradations);

  Detector detector;
  Configure(detector, kHdCamera);
  for (const bool tracking : {false, true, true}) {
    SCOPED_TRACE(tracking ? "tracking" : "detection");
    Detect(detector, frame.image, c.useSegments, tracking);
    ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);
    EXPECT_EQ(detector.GetMarker(0).id, 6);
  }
}

// Found among random large markers with one patch each.
INSTANTIATE_TEST_SUITE_P(
    Patches, PatchedLargeMarkerTest,
    ::testing::Values(
        PatchedCase{"FacingCornerPatchApprox",
                    {{548.517, 302.581}, 345.238, 2.429, -3.586, -21.280},
                    {render::PatchKind::Corner, 3, 0.1327},
                    false,
                    false},
        PatchedCase{"SidewaysCornerPatchApprox",
                    {{680.516, 384.728}, 386.412, 0.809, 27.622, 41.179},
                    {render::PatchKind::Corner, 2, 0.1153},
                    false,
                    false},
        PatchedCase{"TurnedCornerPatchSegments",
                    {{552.301, 334.189}, 446.127, 14.025, -16.737, -114.167},
                    {render::PatchKind::Corner, 3, 0.1052},
                    false,
                    true},
        PatchedCase{"TiltedCornerPatchSegments",
                    {{634.772, 419.976}, 422.561, 16.718, 18.514, 39.114},
                    {render::PatchKind::Corner, 2, 0.1092},
                    false,
                    true},
        PatchedCase{"TiltedEdgePatchSegments",
                    {{580.822, 377.863}, 353.224, 30.908, 21.106, -101.694},
                    {render::PatchKind::Edge, 0, 0.6007},
                    false,
                    true}),
    [](const auto& info) { return info.param.name; });

// Markers of one id side by side, near enough to touch, are all kept.
TEST(SameIdMarkersTest, NeighboursAreNotDropped) {
  render::Scene scene;
  for (int i = 0; i < 3; ++i) {
    render::PoseLayout layout;
    layout.centre = {240 + 400.0 * i, 360};
    layout.side = 200;
    layout.tiltBack = 30;
    layout.roll = 10 + 40 * i;
    scene.markers.push_back(Placed(2, kHdCamera, layout));
  }
  const render::Frame frame = RenderScene(kHdCamera, scene);
  for (const bool useSegments : {false, true}) {
    for (const bool tracking : {false, true}) {
      SCOPED_TRACE(PathName(useSegments) + (tracking ? " tracking" : " detection"));
      Detector detector;
      Configure(detector, kHdCamera);
      Detect(detector, frame.image, useSegments, false);
      if (tracking) Detect(detector, frame.image, useSegments, true);
      EXPECT_EQ(detector.GetCountOfMarkersFound(), 3u);
    }
  }
}

}  // namespace
}  // namespace pemko::test
