// A seed gives the same scene, background and accuracy frames whatever compiler built the
// renderer: the values below were recorded once, and a compiler that draws the random numbers
// in another order (arguments of one call are evaluated in an unspecified order) gives others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "accuracy/accuracy_scenes.h"
#include "render/background.h"
#include "render/camera.h"
#include "render/projection.h"
#include "render/random_pose.h"

namespace pemko::render {
namespace {

const Camera kCamera{1280, 720, 0.86};

// Corner 0 of the first and of the last marker.
std::vector<double> FirstCorners(const Scene& scene) {
  std::vector<double> values;
  for (const PlacedMarker* marker : {&scene.markers.front(), &scene.markers.back()}) {
    const cv::Point2d corner = ProjectCorners(kCamera, marker->pose)[0];
    values.push_back(corner.x);
    values.push_back(corner.y);
  }
  return values;
}

std::vector<double> RandomSceneCorners() {
  Random random(5);
  return FirstCorners(RandomScene(kCamera, {0, 1, 2, 3, 4, 5}, PoseBounds(), random).value());
}

std::vector<double> ClutterChannelSums() {
  const cv::Scalar sum = cv::sum(ClutterBackground({640, 480}, 3));
  return {sum[0], sum[1], sum[2]};
}

std::vector<double> AccuracyFrameCorners() {
  return FirstCorners(test::AccuracyFrames(kCamera, 4, 4711)[2].scene);
}

struct SeededCase {
  const char* name;
  std::function<std::vector<double>()> values;
  std::vector<double> recorded;
};

void PrintTo(const SeededCase& c, std::ostream* os) { *os << c.name; }

const SeededCase kCases[] = {
    {"RandomScene", RandomSceneCorners,
     {755.168467671293, 407.63065432590884, 588.66286534786695, 532.57110611361986}},
    {"ClutterBackground", ClutterChannelSums,
     {40553657.898639679, 40040216.547462463, 40802335.470039368}},
    {"AccuracyFrames", AccuracyFrameCorners,
     {91.753935120332585, 167.54244072608122, 1166.0470047109227, 477.21656620112077}},
};

class SeededScenesTest : public ::testing::TestWithParam<SeededCase> {};

TEST_P(SeededScenesTest, GiveTheRecordedValues) {
  const std::vector<double> values = GetParam().values();
  ASSERT_EQ(values.size(), GetParam().recorded.size());
  for (size_t i = 0; i < values.size(); ++i) {
    // Far looser than a last-bit difference of the maths library, far tighter than a draw out
    // of turn.
    const double recorded = GetParam().recorded[i];
    EXPECT_NEAR(values[i], recorded, 1e-9 * std::max(1.0, std::fabs(recorded))) << "value " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeededScenesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SeededCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pemko::render
