// What a detection call leaves behind besides its markers: a cleared storage, a code image
// without a region of interest, and no trace when the detector has no resolution or OpenCV
// raises an error.
#include <gtest/gtest.h>

#include <vector>

#include "detector/rendered_frames.h"
#include "render/background.h"
#include "support/detector_access.h"

namespace pemko::test {
namespace {

bool Cleared(const CvMemStorage* storage) {
  const int emptyBlock = storage->bottom != nullptr
                             ? storage->block_size - static_cast<int>(sizeof(CvMemBlock))
                             : 0;
  return storage->top == storage->bottom && storage->free_space == emptyBlock;
}

render::Scene TwoMarkers() {
  render::PoseLayout left;
  left.centre = {400, 380};
  left.side = 140;
  left.tiltBack = 40;
  render::PoseLayout right = left;
  right.centre = {900, 330};
  right.roll = 120;
  return {{Placed(0, kHdCamera, left), Placed(5, kHdCamera, right)}};
}

class DetectionDriverTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {
 protected:
  DetectionDriverTest() { Configure(detector, kHdCamera); }
  bool UseSegments() const { return std::get<0>(GetParam()); }
  bool Track() const { return std::get<1>(GetParam()); }

  Detector detector;
};

TEST_P(DetectionDriverTest, StorageIsClearedAndCodeImageHasNoRegionOfInterest) {
  // A busy background gives many contours and quads to fill the storage.
  render::Frame frame = render::RenderFrame(
      kHdCamera, render::ClutterBackground(kHdCamera.Size(), 3), TwoMarkers());
  for (int call = 0; call < 2; ++call) {
    Detect(detector, frame.image, UseSegments(), Track());
    EXPECT_EQ(detector.GetCountOfMarkersFound(), 2u);
    const detail::DetectorInternals internals = detail::Internals(detector);
    EXPECT_TRUE(Cleared(internals.storage));
    EXPECT_EQ(internals.codeImage->roi, nullptr);
  }
}

TEST_P(DetectionDriverTest, OpenCvErrorPassesAndLeavesNoMarkerAndAClearedStorage) {
  Detect(detector, RenderScene(kHdCamera, TwoMarkers()).image, UseSegments(), Track());
  ASSERT_EQ(detector.GetCountOfMarkersFound(), 2u);
  cv::Mat small(240, 320, CV_8UC3, cv::Scalar::all(128));
  EXPECT_THROW(Detect(detector, small, UseSegments(), Track()), cv::Exception);
  EXPECT_EQ(detector.GetCountOfMarkersFound(), 0u);
  EXPECT_TRUE(Cleared(detail::Internals(detector).storage));
}

// Without a resolution there are no working images: the call empties the list and touches no
// image.
TEST_P(DetectionDriverTest, WithoutResolutionClearsTheListAndTouchesNoImage) {
  Detect(detector, RenderScene(kHdCamera, TwoMarkers()).image, UseSegments(), false);
  Detector unsized;
  detail::MarkerList(unsized) = *detector.GetAllMarkers();
  ASSERT_EQ(unsized.GetCountOfMarkersFound(), 2u);

  const render::Frame frame = RenderScene(kHdCamera, TwoMarkers());
  cv::Mat image = frame.image.clone();
  IplImage header = cvIplImage(image);
  if (Track()) {
    unsized.DetectTrackMarkers(&header, UseSegments(), kKeepThreshold, kUpdateThreshold, true);
  } else {
    unsized.DetectMarkers(&header, UseSegments(), true);
  }
  EXPECT_EQ(unsized.GetCountOfMarkersFound(), 0u);
  const cv::Mat changed = image != frame.image;
  EXPECT_EQ(cv::countNonZero(changed.reshape(1)), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, DetectionDriverTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                           return PathName(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "Tracking" : "Detection");
                         });

}  // namespace
}  // namespace pemko::test
