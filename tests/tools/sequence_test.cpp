// Sequences: markers that move smoothly, stay in the frame and apart, reproduce from their
// seed, and are hidden exactly in the frames asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/projection.h"
#include "render/random_pose.h"
#include "render/sequence.h"

namespace pemko::render {
namespace {

// Checks MakeSequence, which turns a camera, a list of ids and options into one scene per frame.
// Marker i of each scene belongs to entry i of the id list, so the tests follow a marker through
// time by its index. They project its poses to measure motion, borders and spacing, and compare
// runs by seed. An empty result means that no sequence could be made.
const Camera kCamera{640, 480, 0.86};
const std::vector<int> kIds = {2, 0, 7};

// Sizes, tilts, margin and border keep their defaults; a test that needs others changes the
// returned options.
SequenceOptions Options(int frames, std::uint32_t seed) {
  SequenceOptions options;
  options.frames = frames;
  options.seed = seed;
  return options;
}

TEST(Sequence, GivesEveryFrameTheMarkersInOrderInsideTheFrameAndApart) {
  const SequenceOptions options = Options(80, 4);
  const std::vector<Scene> scenes = MakeSequence(kCamera, kIds, options);
  ASSERT_EQ(scenes.size(), 80u);
  for (size_t f = 0; f < scenes.size(); ++f) {
    SCOPED_TRACE(f);
    ASSERT_EQ(scenes[f].markers.size(), kIds.size());
    for (size_t i = 0; i < kIds.size(); ++i) {
      const PlacedMarker& marker = scenes[f].markers[i];
      EXPECT_EQ(marker.id, kIds[i]);
      EXPECT_TRUE(marker.patches.empty());
      EXPECT_TRUE(InsideFrame(kCamera, marker.pose, options.marginCells, options.border));
      // The tolerance allows for the angle being worked out again from the stored rotation.
      EXPECT_LE(TiltDegrees(marker.pose), options.maxTilt + 1e-9);
      for (size_t j = i + 1; j < kIds.size(); ++j) {
        // The boxes are taken around the printed square with its margin, so the margins may not
        // overlap either.
        const cv::Rect2d a = BoundingBox(PrintedCorners(kCamera, marker.pose, options.marginCells));
        const cv::Rect2d b =
            BoundingBox(PrintedCorners(kCamera, scenes[f].markers[j].pose, options.marginCells));
        EXPECT_EQ((a & b).area(), 0);
      }
    }
  }
}

TEST(Sequence, MovesSmoothly) {
  const std::vector<Scene> scenes = MakeSequence(kCamera, kIds, Options(120, 9));
  ASSERT_EQ(scenes.size(), 120u);
  double largestStep = 0, largestChangeOfStep = 0, travelled = 0;
  for (size_t i = 0; i < kIds.size(); ++i) {
    // Starts at 2 because a change of step needs three frames in a row.
    for (size_t f = 2; f < scenes.size(); ++f) {
      const auto a = ProjectCorners(kCamera, scenes[f - 2].markers[i].pose);
      const auto b = ProjectCorners(kCamera, scenes[f - 1].markers[i].pose);
      const auto c = ProjectCorners(kCamera, scenes[f].markers[i].pose);
      for (int k = 0; k < 4; ++k) {
        largestStep = std::max(largestStep, cv::norm(c[k] - b[k]));
        // The difference between two successive steps: 5 pixels followed by 6 in the same
        // direction gives 1. A sudden turn or jump shows here even where the step itself stays
        // short.
        largestChangeOfStep =
            std::max(largestChangeOfStep, cv::norm((c[k] - b[k]) - (b[k] - a[k])));
        travelled += cv::norm(c[k] - b[k]);
      }
    }
  }
  EXPECT_LT(largestStep, 12);
  EXPECT_LT(largestChangeOfStep, 1.5);
  // The sum has 3 markers * 118 steps * 4 corners = 1416 terms, so 1000 pixels is about 0.7 per
  // step. Without this, markers standing still would pass the two limits above.
  EXPECT_GT(travelled, 1000);  // it does move
}

TEST(Sequence, ReproducesItsSeedAndVariesWithIt) {
  const std::vector<Scene> a = MakeSequence(kCamera, kIds, Options(10, 5));
  const std::vector<Scene> b = MakeSequence(kCamera, kIds, Options(10, 5));
  const std::vector<Scene> c = MakeSequence(kCamera, kIds, Options(10, 6));
  for (size_t f = 0; f < a.size(); ++f) {
    for (size_t i = 0; i < kIds.size(); ++i) {
      EXPECT_EQ(a[f].markers[i].pose.rvec, b[f].markers[i].pose.rvec);
      EXPECT_EQ(a[f].markers[i].pose.tvec, b[f].markers[i].pose.tvec);
      // Asked of each marker in each frame, so another seed must change the whole path and not
      // just its start.
      EXPECT_NE(a[f].markers[i].pose.tvec, c[f].markers[i].pose.tvec);
    }
  }
}

TEST(Sequence, HidesPartOfOneMarkerInTheChosenFramesOnly) {
  SequenceOptions options = Options(30, 2);
  // The leading 1 is a position in kIds, not an id: it selects the marker with id 0, and no marker
  // here has id 1. Frames 10 to 19 count from 0 and include both ends, ten frames in all.
  options.occlusions.push_back({1, {PatchKind::Edge, 3, 0.4}, 10, 19});
  const std::vector<Scene> scenes = MakeSequence(kCamera, kIds, options);
  ASSERT_EQ(scenes.size(), 30u);
  for (int f = 0; f < 30; ++f) {
    SCOPED_TRACE(f);
    const bool hidden = f >= 10 && f <= 19;
    ASSERT_EQ(scenes[f].markers[1].patches.size(), hidden ? 1u : 0u);
    if (hidden) {
      EXPECT_EQ(scenes[f].markers[1].patches[0].index, 3);
    }
    EXPECT_TRUE(scenes[f].markers[0].patches.empty());
    EXPECT_TRUE(scenes[f].markers[2].patches.empty());
  }
}

TEST(Sequence, ShrinksMarkersTooLargeForTheirPartOfTheFrame) {
  SequenceOptions options = Options(40, 3);
  // Six squares of 200 pixels cover 240000 of the frame's 307200 pixels and leave little room to
  // move. The sequence must still be complete and inside the frame; the sides are not compared
  // with minSide.
  options.minSide = 200;
  options.maxSide = 260;
  const std::vector<int> ids = {0, 1, 2, 3, 4, 5};
  const std::vector<Scene> scenes = MakeSequence(kCamera, ids, options);
  ASSERT_EQ(scenes.size(), 40u);
  for (const Scene& scene : scenes) {
    for (const PlacedMarker& marker : scene.markers) {
      EXPECT_TRUE(InsideFrame(kCamera, marker.pose, options.marginCells, options.border));
    }
  }
}

TEST(Sequence, NothingWhenEvenSmallMarkersCannotFit) {
  const Camera tiny{24, 24, 0.86};
  // Shared among eight markers, 24 * 24 = 576 pixels leave 72 each, a square of about 8.5 pixels
  // with its margin included. The answer is an empty list, not an exception.
  EXPECT_TRUE(MakeSequence(tiny, {0, 1, 2, 3, 4, 5, 6, 7}, Options(5, 1)).empty());
}

}  // namespace
}  // namespace pemko::render
