// With the default options, small markers are found at every frame size and the marker-free
// photographs give nothing.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "api/small_markers.h"
#include "support/quad_threshold_guard.h"

namespace pemko {
namespace {

struct SizeCase {
  std::string name;
  cv::Size size;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

const SizeCase kSizes[] = {{"640x480", {640, 480}},
                           {"1280x720", {1280, 720}},
                           {"1920x1080", {1920, 1080}}};

class SmallMarkerTest : public test::QuadThresholdGuard,
                        public ::testing::WithParamInterface<std::tuple<SizeCase, QuadPath>> {
 protected:
  Options DefaultsOnPath() const {
    Options options;
    options.path = std::get<1>(GetParam());
    return options;
  }
};

// Frames of 20-40 pixel markers, tilted up to 50 degrees towards any side, over the
// photographs; clean, and blurred by 1 px with noise of 5 grey levels, where cells of 2-4 px
// blur into each other and fewer codes are read. The figures are printed, the bounds a margin
// below what is measured.
TEST_P(SmallMarkerTest, FindsTwentyToFortyPixelMarkers) {
  const std::vector<std::string> photos = test::BackgroundPhotos();
  const struct {
    test::Finish finish;
    const char* name;
    double bound;
  } finishes[] = {{test::Finish::Clean, "clean", 0.95},
                  {test::Finish::BlurredNoisy, "blurred and noisy", 0.55}};
  for (const auto& finish : finishes) {
    SCOPED_TRACE(finish.name);
    test::SmallMarkerScenes scenes{std::get<0>(GetParam()).size};
    scenes.frames = 16;
    scenes.finish = finish.finish;
    MarkerDetector detector(DefaultsOnPath());
    const test::FindingCount count =
        test::CountFindings(detector, test::RenderSmallMarkers(scenes, photos));
    std::printf("%s: found %d of %d (%.1f %%), %d false\n", finish.name, count.found,
                count.markers, 100 * count.Rate(), count.falsePositives);
    EXPECT_GE(count.Rate(), finish.bound);
    EXPECT_EQ(count.falsePositives, 0);
  }
}

TEST_P(SmallMarkerTest, NothingOnThePhotographs) {
  const std::vector<std::string> photos = test::BackgroundPhotos();
  if (photos.empty()) GTEST_SKIP() << "PEMKO_SHARED_DATA has no photographs";
  MarkerDetector detector(DefaultsOnPath());
  EXPECT_EQ(test::DetectionsOnPhotos(detector, photos, std::get<0>(GetParam()).size), 0);
}

// A camera panning over each photograph, with tracking on as in video.
TEST_P(SmallMarkerTest, NothingInVideoPanningOverThePhotographs) {
  const std::vector<std::string> photos = test::BackgroundPhotos();
  if (photos.empty()) GTEST_SKIP() << "PEMKO_SHARED_DATA has no photographs";
  Options options = DefaultsOnPath();
  options.tracking = true;
  MarkerDetector detector(options);
  EXPECT_EQ(test::DetectionsOnPhotoPans(detector, photos, std::get<0>(GetParam()).size, 12), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Defaults, SmallMarkerTest,
    ::testing::Combine(::testing::ValuesIn(kSizes),
                       ::testing::Values(QuadPath::Approximation, QuadPath::Segments)),
    [](const auto& info) {
      return std::get<0>(info.param).name +
             (std::get<1>(info.param) == QuadPath::Segments ? "Segments" : "Approximation");
    });

}  // namespace
}  // namespace pemko
