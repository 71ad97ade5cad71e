// Corner refinement through the detector: off by default and then without any effect, carried by
// copies, and when on, refined corners and poses for decoded and for tracked markers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detector/rendered_frames.h"
#include "pemko.h"
#include "support/quad_threshold_guard.h"

namespace pemko::test {
namespace {

// Both markers shift by the same dx along x and keep every other figure, so two calls with
// different dx give scenes that differ in position alone.
render::Scene TwoMarkers(const render::Camera& camera, double dx) {
  render::Scene scene;
  scene.markers.push_back(Placed(2, camera, {{400 + dx, 300}, 150, 25, 10, 17}));
  scene.markers.push_back(Placed(6, camera, {{880 + dx, 420}, 110, 5, -30, -62}));
  return scene;
}

// Walks the true markers, not the found ones, so a detection whose id is not in the truth has no
// effect on the result. The worst corner error of the frame counts, not the mean.
double LargestCornerError(const std::vector<Marker>& found, const render::FrameTruth& truth) {
  double worst = 0;
  for (const render::MarkerTruth& t : truth.markers) {
    const std::vector<Marker> same = WithId(found, t.id);
    // A marker that is missing or found twice yields a huge error, so an upper bound on the result
    // also proves that each true marker was found exactly once.
    if (same.size() != 1) return 1e9;
    worst = std::max(worst, CornerError(same[0], t));
  }
  return worst;
}

TEST(DetectorRefinementSettingTest, OffByDefaultAndCarriedByCopies) {
  Detector detector;
  EXPECT_FALSE(detector.GetCornerRefinement());
  EXPECT_FALSE(Detector(640, 480, 0.86).GetCornerRefinement());
  detector.SetCornerRefinement(true);
  EXPECT_TRUE(Detector(detector).GetCornerRefinement());
  Detector assigned;
  assigned = detector;
  EXPECT_TRUE(assigned.GetCornerRefinement());
  // Called after refinement is switched on, to show that setting a new resolution does not reset
  // it.
  detector.SetResolutionAndFOV(640, 480, 0.86, 400, 10);
  EXPECT_TRUE(detector.GetCornerRefinement());
}

// The bool parameter is the path handed to Detect, so each TEST_P below runs once for either path.
// QuadThresholdGuard already brings the gtest fixture base, which is why WithParamInterface is
// added here and not TestWithParam.
class DetectorRefinementTest : public QuadThresholdGuard,
                               public ::testing::WithParamInterface<bool> {};

TEST_P(DetectorRefinementTest, SwitchedOffAgainTheDetectorGivesTheUnrefinedMarkers) {
  const render::Frame frame = RenderScene(kHdCamera, TwoMarkers(kHdCamera, 0));
  Detector untouched, toggled;
  Configure(untouched, kHdCamera);
  Configure(toggled, kHdCamera);
  // Switching on and off before the first detection must leave nothing behind that changes the
  // result.
  toggled.SetCornerRefinement(true);
  toggled.SetCornerRefinement(false);
  Detect(untouched, frame.image, GetParam(), false);
  Detect(toggled, frame.image, GetParam(), false);
  // These are assertions because the loop below reads markers 0 and 1 of both detectors. It pairs
  // them by index, so the order of the markers has to agree too.
  ASSERT_EQ(untouched.GetCountOfMarkersFound(), 2u);
  ASSERT_EQ(toggled.GetCountOfMarkersFound(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    EXPECT_TRUE(SameCorners(untouched.GetMarker(i), toggled.GetMarker(i)));
    EXPECT_TRUE(SamePose(untouched.GetMarker(i), toggled.GetMarker(i)));
  }
}

TEST_P(DetectorRefinementTest, DecodedMarkersGetRefinedCornersAndPoses) {
  const render::Frame frame = RenderScene(kHdCamera, TwoMarkers(kHdCamera, 0));
  Detector plain, refining;
  Configure(plain, kHdCamera);
  Configure(refining, kHdCamera);
  refining.SetCornerRefinement(true);
  Detect(plain, frame.image, GetParam(), false);
  Detect(refining, frame.image, GetParam(), false);
  // The lower bound on the plain detector shows that this scene leaves something to improve;
  // without it the bound of 0.1 below could be met with refinement doing nothing.
  EXPECT_GT(LargestCornerError(Found(plain), frame.truth), 0.3);
  EXPECT_LT(LargestCornerError(Found(refining), frame.truth), 0.1);
  for (const render::MarkerTruth& t : frame.truth.markers) {
    SCOPED_TRACE(t.id);
    const PoseError before = PoseErrorOf(WithId(Found(plain), t.id)[0], t.pose);
    const PoseError after = PoseErrorOf(WithId(Found(refining), t.id)[0], t.pose);
    EXPECT_LT(after.distanceFraction, 0.002);
    EXPECT_LT(after.distanceFraction, before.distanceFraction);
    EXPECT_LT(after.rotationDegrees, 0.5);
  }
}

// Tracked markers hold refined corners and are compared with refined quads: an unmoved marker
// is kept as it was, one moved by a few pixels takes refined corners.
TEST_P(DetectorRefinementTest, TrackedMarkersKeepOrTakeRefinedCorners) {
  // One detector serves all three calls, since tracking compares a frame with the markers held
  // from the call before.
  Detector detector;
  Configure(detector, kHdCamera);
  detector.SetCornerRefinement(true);
  const render::Frame first = RenderScene(kHdCamera, TwoMarkers(kHdCamera, 0));
  Detect(detector, first.image, GetParam(), true);
  const std::vector<Marker> decoded = Found(detector);
  ASSERT_EQ(decoded.size(), 2u);

  // The same image again: each marker must report state 1 and the very corners it had. They are
  // matched by id, so the order of the markers may change between calls.
  Detect(detector, first.image, GetParam(), true);
  ASSERT_EQ(detector.GetCountOfMarkersFound(), 2u);
  for (const Marker& kept : Found(detector)) {
    EXPECT_EQ(kept.state, 1);
    EXPECT_TRUE(SameCorners(kept, WithId(decoded, kept.id)[0]));
  }

  // The shift is not a whole number on purpose of the check below: corners left in place would be
  // about 9.3 pixels off, and corners moved by 9 whole pixels about 0.3, both beyond the bound of
  // 0.1.
  const render::Frame moved = RenderScene(kHdCamera, TwoMarkers(kHdCamera, 9.3));
  Detect(detector, moved.image, GetParam(), true);
  ASSERT_EQ(detector.GetCountOfMarkersFound(), 2u);
  for (const Marker& updated : Found(detector)) EXPECT_EQ(updated.state, 2);
  EXPECT_LT(LargestCornerError(Found(detector), moved.truth), 0.1);
}

INSTANTIATE_TEST_SUITE_P(Paths, DetectorRefinementTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return PathName(info.param);
                         });

}  // namespace
}  // namespace pemko::test
