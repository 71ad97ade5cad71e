// Tracking over rendered frames: previous markers kept, updated, replaced or dropped.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "detector/rendered_frames.h"
#include "render/sequence.h"

namespace pemko::test {
namespace {

// One marker lying tilted back, its centre shifted on the image by `shift` pixels.
render::Scene OneMarker(int id, double shift, double side = 150) {
  render::PoseLayout layout;
  layout.centre = {520 + shift, 400};
  layout.side = side;
  layout.tiltBack = 35;
  layout.roll = 20;
  return {{Placed(id, kHdCamera, layout)}};
}

class TrackingTest : public ::testing::TestWithParam<bool> {
 protected:
  TrackingTest() { Configure(detector, kHdCamera); }

  // The previous frame's markers, as a tracking call on an empty list finds them.
  std::vector<Marker> Start(const render::Scene& scene) {
    Detect(detector, RenderScene(kHdCamera, scene).image, GetParam(), true);
    return Found(detector);
  }

  render::Frame Track(const render::Scene& scene) {
    render::Frame frame = RenderScene(kHdCamera, scene);
    Detect(detector, frame.image, GetParam(), true);
    return frame;
  }

  Detector detector;
};

TEST_P(TrackingTest, UnmovedMarkerIsKeptWithItsCornersAndPose) {
  const std::vector<Marker> previous = Start(OneMarker(3, 0));
  ASSERT_EQ(previous.size(), 1u);
  ASSERT_EQ(previous[0].state, 0);

  for (const double shift : {0.0, 0.6}) {
    SCOPED_TRACE("shifted by " + std::to_string(shift));
    Track(OneMarker(3, shift));
    ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);
    const Marker& kept = detector.GetMarker(0);
    EXPECT_EQ(kept.id, 3);
    EXPECT_EQ(kept.state, 1);
    EXPECT_LT(kept.relativeDist, kKeepThreshold);
    EXPECT_TRUE(SameCorners(kept, previous[0]));
    EXPECT_TRUE(SamePose(kept, previous[0]));
  }
}

TEST_P(TrackingTest, MarkerMovedALittleTakesTheQuadsCornersAndKeepsItsId) {
  ASSERT_EQ(Start(OneMarker(3, 0)).size(), 1u);
  const render::Frame frame = Track(OneMarker(3, 10));
  ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);
  const Marker& updated = detector.GetMarker(0);
  EXPECT_EQ(updated.id, 3);
  EXPECT_EQ(updated.state, 2);
  EXPECT_GE(updated.relativeDist, kKeepThreshold);
  EXPECT_LT(updated.relativeDist, kUpdateThreshold);
  const render::MarkerTruth& truth = frame.truth.markers[0];
  EXPECT_LT(CornerError(updated, truth), kCornerTolerance);
  const PoseError error = PoseErrorOf(updated, truth.pose);
  EXPECT_LT(error.rotationDegrees, 1.0);
  EXPECT_LT(error.distanceFraction, 0.02);
}

// A quad near the previous marker that shows another code is not that marker.
TEST_P(TrackingTest, AnotherCodeInTheMarkersPlaceIsDecodedAfresh) {
  ASSERT_EQ(Start(OneMarker(3, 0)).size(), 1u);
  for (const double shift : {0.0, 10.0}) {
    SCOPED_TRACE("shifted by " + std::to_string(shift));
    Track(OneMarker(5, shift));
    ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);
    EXPECT_EQ(detector.GetMarker(0).id, 5);
    EXPECT_EQ(detector.GetMarker(0).state, 0);
    Track(OneMarker(3, 0));
  }
}

TEST_P(TrackingTest, MarkerMovedTooFarIsDecodedAfresh) {
  ASSERT_EQ(Start(OneMarker(3, 0)).size(), 1u);
  const render::Frame frame = Track(OneMarker(5, 60));
  ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);
  const Marker& decoded = detector.GetMarker(0);
  EXPECT_EQ(decoded.id, 5);
  EXPECT_EQ(decoded.state, 0);
  EXPECT_EQ(decoded.relativeDist, 0.0);
  EXPECT_LT(CornerError(decoded, frame.truth.markers[0]), kCornerTolerance);
}

render::PlacedMarker At(int id, cv::Point2d centre) {
  render::PoseLayout layout;
  layout.centre = centre;
  layout.side = 130;
  layout.tiltBack = 30;
  return Placed(id, kHdCamera, layout);
}

TEST_P(TrackingTest, UnseenMarkerIsDropped) {
  const render::PlacedMarker left = At(1, {330, 360});
  const render::PlacedMarker right = At(6, {950, 360});
  ASSERT_EQ(Start({{left, right}}).size(), 2u);
  Track({{right}});
  ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);
  EXPECT_EQ(detector.GetMarker(0).id, 6);
  EXPECT_EQ(detector.GetMarker(0).state, 1);
  // Far from marker 6, a dark square without a code: decoded, rejected, and marker 6 is gone.
  cv::Mat image = RenderScene(kHdCamera, {}).image;
  cv::rectangle(image, cv::Rect(200, 300, 120, 120), cv::Scalar::all(20), cv::FILLED);
  Detect(detector, image, GetParam(), true);
  EXPECT_EQ(detector.GetCountOfMarkersFound(), 0u);
}

TEST_P(TrackingTest, EmptyListTracksLikeDetection) {
  const render::Frame frame =
      RenderScene(kHdCamera, {{At(0, {250, 250}), At(4, {650, 450}), At(7, {1050, 300})}});
  Detector plain;
  Configure(plain, kHdCamera);
  Detect(plain, frame.image, GetParam(), false);
  Detect(detector, frame.image, GetParam(), true);
  ASSERT_EQ(plain.GetCountOfMarkersFound(), 3u);
  ASSERT_EQ(detector.GetCountOfMarkersFound(), 3u);
  for (unsigned int i = 0; i < 3; ++i) {
    EXPECT_EQ(detector.GetMarker(i).id, plain.GetMarker(i).id);
    EXPECT_EQ(detector.GetMarker(i).state, 0);
    EXPECT_TRUE(SameCorners(detector.GetMarker(i), plain.GetMarker(i)));
  }
}

// A marker of more than about 140 pixels comes out of the threshold with a hollow frame, whose
// inner boundary is a second quad near the outer one that shows the same code: two quads near
// one previous marker.
TEST_P(TrackingTest, FirstOfTwoNearbyQuadsTakesThePreviousMarker) {
  ASSERT_EQ(Start(OneMarker(3, 0, 260)).size(), 1u);
  const render::Frame frame = Track(OneMarker(3, 4, 260));
  // The inner outline comes first and takes marker 3; the outer one, offered to no marker left,
  // is decoded afresh, and the carried copy nested in it is dropped.
  const std::vector<Marker> found = Found(detector);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].id, 3);
  EXPECT_EQ(found[0].state, 0);
  EXPECT_LT(CornerError(found[0], frame.truth.markers[0]), kCornerTolerance);
}

TEST_P(TrackingTest, ThresholdsAreStrict) {
  const render::Frame frame = RenderScene(kHdCamera, OneMarker(2, 0));
  cv::Mat image = frame.image.clone();
  IplImage header = cvIplImage(image);
  detector.DetectTrackMarkers(&header, GetParam(), kKeepThreshold, kUpdateThreshold, false);
  ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);

  // The same frame again gives a distance of exactly 0: not below a keep threshold of 0.
  detector.DetectTrackMarkers(&header, GetParam(), 0.0, kUpdateThreshold, false);
  ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);
  EXPECT_EQ(detector.GetMarker(0).state, 2);
  EXPECT_EQ(detector.GetMarker(0).relativeDist, 0.0);

  // Nor below an update threshold of 0: the quad is decoded.
  detector.DetectTrackMarkers(&header, GetParam(), 0.0, 0.0, false);
  ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);
  EXPECT_EQ(detector.GetMarker(0).state, 0);
}

TEST_P(TrackingTest, SequenceKeepsEveryMarkerWithItsId) {
  render::SequenceOptions options;
  options.frames = 24;
  options.seed = 11;
  options.minSide = 90;
  options.maxSide = 130;
  const std::vector<int> ids = {2, 7};
  const std::vector<render::Scene> scenes = render::MakeSequence(kHdCamera, ids, options);
  ASSERT_EQ(scenes.size(), 24u);
  int tracked = 0;
  double worst = 0;
  for (size_t f = 0; f < scenes.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const render::Frame frame = Track(scenes[f]);
    const std::vector<Marker> found = Found(detector);
    ASSERT_EQ(found.size(), ids.size());
    for (const render::MarkerTruth& truth : frame.truth.markers) {
      const std::vector<Marker> same = WithId(found, truth.id);
      ASSERT_EQ(same.size(), 1u) << "id " << truth.id;
      // A kept marker keeps the corners it was last given, up to the keep threshold away.
      const double error = CornerError(same[0], truth);
      if (same[0].state == 1) {
        EXPECT_LT(error, kKeepThreshold * 4 * truth.sidePixels) << "id " << truth.id;
      } else {
        EXPECT_LT(error, kCornerTolerance) << "id " << truth.id;
        worst = std::max(worst, error);
      }
      tracked += same[0].state != 0;
    }
  }
  std::printf("[corners] sequence, %s path: worst corner error of decoded or updated markers "
              "%.3f px\n", PathName(GetParam()).c_str(), worst);
  EXPECT_GE(tracked, static_cast<int>(ids.size() * (scenes.size() - 1)));
}

TEST_P(TrackingTest, FrameWithoutQuadsLeavesNoMarkerAndDrawsNothing) {
  ASSERT_EQ(Start(OneMarker(3, 0)).size(), 1u);
  cv::Mat grey(kHdCamera.height, kHdCamera.width, CV_8UC3, cv::Scalar::all(128));
  IplImage header = cvIplImage(grey);
  detector.DetectTrackMarkers(&header, GetParam(), kKeepThreshold, kUpdateThreshold, true);
  EXPECT_EQ(detector.GetCountOfMarkersFound(), 0u);
  detector.DetectMarkers(&header, GetParam(), true);
  EXPECT_EQ(detector.GetCountOfMarkersFound(), 0u);
  const cv::Mat changed = grey != cv::Scalar::all(128);
  EXPECT_EQ(cv::countNonZero(changed.reshape(1)), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, TrackingTest, ::testing::Bool(),
                         [](const auto& info) { return PathName(info.param); });

}  // namespace
}  // namespace pemko::test
