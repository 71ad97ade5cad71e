// Tracking across a cut from a marker to a photograph: the photograph's own quad where the marker
// was is not the marker, and neither is another marker on the same spot.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "detector/rendered_frames.h"
#include "support/photo_quad_frames.h"

namespace pemko::test {
namespace {

class TrackingCutTest : public ::testing::TestWithParam<std::tuple<PhotoCut, bool>> {
 protected:
  void SetUp() override {
    const PhotoCut& c = std::get<0>(GetParam());
    photo = SharedPhotograph(c.photo, c.size);
    if (photo.empty()) GTEST_SKIP() << "PEMKO_SHARED_DATA has no " << c.photo;
    detector.SetResolutionAndFOV(c.size.width, c.size.height, 0.86, 400, 10);
    const auto found = LargestMarkerSizedQuad(detector, photo, UseSegments(), 30);
    ASSERT_TRUE(found) << "no quad of marker size in the photograph";
    quad = *found;
    // Detection alone finds nothing in the photograph.
    Detect(detector, photo, UseSegments(), false);
    ASSERT_EQ(detector.GetCountOfMarkersFound(), 0u);
  }

  bool UseSegments() const { return std::get<1>(GetParam()); }

  // The frame with the marker pasted a little off the photograph's quad, and the markers that
  // tracking from an empty list finds in it.
  void StartWithMarker(int id, cv::Point2f offset) {
    Detect(detector, PasteMarker(photo, id, Shifted(quad, offset)), UseSegments(), true);
    ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);
    ASSERT_EQ(detector.GetMarker(0).id, id);
  }

  Detector detector;
  cv::Mat photo;
  std::vector<cv::Point2f> quad;
};

TEST_P(TrackingCutTest, PhotographAfterTheMarkerFrameGivesNoMarker) {
  for (const cv::Point2f offset : {cv::Point2f(0, 0), cv::Point2f(3, 2)}) {
    SCOPED_TRACE("marker off the quad by " + std::to_string(offset.x) + ", " +
                 std::to_string(offset.y));
    StartWithMarker(5, offset);
    Detect(detector, photo, UseSegments(), true);
    EXPECT_EQ(detector.GetCountOfMarkersFound(), 0u);
    // Nor is anything carried on into the next frame of the photograph.
    Detect(detector, photo, UseSegments(), true);
    EXPECT_EQ(detector.GetCountOfMarkersFound(), 0u);
  }
}

TEST_P(TrackingCutTest, AnotherMarkerOnTheSameSpotIsReadAfresh) {
  StartWithMarker(5, {2, 1});
  Detect(detector, PasteMarker(photo, 2, quad), UseSegments(), true);
  ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);
  EXPECT_EQ(detector.GetMarker(0).id, 2);
  EXPECT_EQ(detector.GetMarker(0).state, 0);
}

TEST_P(TrackingCutTest, SameMarkerMovedALittleIsCarriedOver) {
  StartWithMarker(5, {0, 0});
  Detect(detector, PasteMarker(photo, 5, Shifted(quad, {4, 3})), UseSegments(), true);
  ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);
  EXPECT_EQ(detector.GetMarker(0).id, 5);
  EXPECT_NE(detector.GetMarker(0).state, 0);
}

INSTANTIATE_TEST_SUITE_P(Photographs, TrackingCutTest,
                         ::testing::Combine(::testing::ValuesIn(PhotoCuts()), ::testing::Bool()),
                         [](const auto& info) {
                           return std::get<0>(info.param).name +
                                  PathName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace pemko::test
