// Frames built to trouble the detector: each finishes on both paths, with and without tracking,
// and finds no marker, since none is there; among hundreds of marker-like squares a real marker
// is still found, alone.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "detector/rendered_frames.h"
#include "pemko.h"
#include "support/adversarial_frames.h"
#include "support/quad_threshold_guard.h"

namespace pemko::test {
namespace {

// Runs the detector on generated frames without a marker, then on a rendered scene where one real
// marker stands among drawn squares. A bool parameter picks the path in both tests, true for
// segments and false for approximation. The first test keeps one detector from plain detection
// into tracking; the second compares the marker found with the renderer's truth.
class AdversarialFrameTest : public QuadThresholdGuard,
                             public testing::WithParamInterface<std::tuple<AdversarialFrame, bool>> {};

TEST_P(AdversarialFrameTest, FinishesAndFindsNoMarker) {
  const auto& [frame, useSegments] = GetParam();
  cv::Mat image = frame.make();
  Detector detector;
  detector.SetResolutionAndFOV(image.cols, image.rows, 0.86, 400, 10);
  // The header shares the pixels of image and copies none, so image must outlive it.
  IplImage header = cvIplImage(image);
  detector.DetectMarkers(&header, useSegments, false);
  EXPECT_EQ(detector.GetCountOfMarkersFound(), 0u);
  // The second round starts from whatever state the first tracking call left.
  for (int f = 0; f < 2; ++f) {
    detector.DetectTrackMarkers(&header, useSegments, kKeepThreshold, kUpdateThreshold, false);
    EXPECT_EQ(detector.GetCountOfMarkersFound(), 0u) << "tracking frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, AdversarialFrameTest,
                         testing::Combine(testing::ValuesIn(AdversarialFrames()), testing::Bool()),
                         [](const auto& info) {
                           return std::get<0>(info.param).name +
                                  (std::get<1>(info.param) ? "_Segments" : "_Approximation");
                         });

class MarkerAmongSquaresTest : public QuadThresholdGuard,
                               public testing::WithParamInterface<bool> {};

TEST_P(MarkerAmongSquaresTest, OnlyTheRealMarkerIsFound) {
  render::Scene scene;
  render::PoseLayout layout;
  layout.centre = {640, 360};
  layout.side = 160;
  layout.tiltBack = 25;
  layout.roll = 30;
  scene.markers.push_back(Placed(5, kHdCamera, layout));
  render::Frame frame = RenderScene(kHdCamera, scene, 230);
  // Squares everywhere but around the marker.
  for (int r = 0; r < 15; ++r)
    for (int c = 0; c < 20; ++c) {
      // Cells of 64 x 48 pixels, 20 across and 15 down, cover 1280 x 720.
      const cv::Point2d centre((c + 0.5) * 64, (r + 0.5) * 48);
      // Skips columns 7 to 12 in rows 4 to 10, 42 of the 300 cells, which leaves 258 squares.
      if (std::abs(centre.x - 640) < 180 && std::abs(centre.y - 360) < 180) continue;
      DrawSquare(frame.image, centre, 30, 11.0 * (r + c), (r + c) % 3 != 0);
    }
  Detector detector;
  Configure(detector, kHdCamera);
  Detect(detector, frame.image, GetParam(), false);
  // Asserted, because the lines below read marker 0.
  ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);
  EXPECT_EQ(detector.GetMarker(0).id, 5);
  EXPECT_LT(CornerError(detector.GetMarker(0), frame.truth.markers[0]), kCornerTolerance);
}

INSTANTIATE_TEST_SUITE_P(Paths, MarkerAmongSquaresTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Segments" : "Approximation"; });

}  // namespace
}  // namespace pemko::test
