// Detectors share nothing but the class-wide quad thresholds they read: two of them detecting on
// two threads at once find exactly what they find one after the other, and the threshold runs on
// the caller's thread unless the detector is asked to use OpenCV's thread pool.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "detector/rendered_frames.h"
#include "render/sequence.h"
#include "support/serial_opencv.h"
#include "support/thread_count.h"

namespace pemko::test {
namespace {

// One detection call's results, copied out of the detector.
struct MarkerValues {
  int id;
  int state;
  CvPoint2D32f corners[4];
  float rotation[3];
  float translation[3];
};

std::vector<MarkerValues> ValuesOf(const Detector& detector) {
  std::vector<MarkerValues> values;
  for (const Marker& marker : *detector.GetAllMarkers()) {
    MarkerValues v{marker.id, marker.state, {}, {}, {}};
    for (int k = 0; k < 4; ++k) v.corners[k] = marker.corners[k];
    for (int k = 0; k < 3; ++k) {
      v.rotation[k] = marker.rotationVector->data.fl[k];
      v.translation[k] = marker.translationVector->data.fl[k];
    }
    values.push_back(v);
  }
  return values;
}

// Bit for bit: a detector that read another's memory would not give the very same floats.
bool SameValues(const std::vector<MarkerValues>& a, const std::vector<MarkerValues>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].state != b[i].state) return false;
    for (int k = 0; k < 4; ++k) {
      if (a[i].corners[k].x != b[i].corners[k].x || a[i].corners[k].y != b[i].corners[k].y)
        return false;
    }
    for (int k = 0; k < 3; ++k) {
      if (a[i].rotation[k] != b[i].rotation[k] || a[i].translation[k] != b[i].translation[k])
        return false;
    }
  }
  return true;
}

struct Mode {
  std::string name;
  bool useSegments;
  bool track;
};

const Mode kModes[] = {{"Approximation", false, false},
                       {"Segments", true, false},
                       {"TrackApproximation", false, true},
                       {"TrackSegments", true, true}};

// Markers tilted in every direction, 0 to 6 a frame, over clutter.
std::vector<cv::Mat> TiltedFrames(const render::Camera& camera, int count, std::uint32_t seed) {
  const SerialOpenCv serial;
  cv::RNG rng(seed);
  std::vector<cv::Mat> frames;
  for (int f = 0; f < count; ++f) {
    render::Scene scene;
    const int markers = f % 7;
    for (int m = 0; m < markers; ++m) {
      render::PoseLayout layout;
      layout.centre = {camera.width * (0.12 + 0.25 * (m % 4)) + rng.uniform(-20.0, 20.0),
                       camera.height * (0.2 + 0.35 * (m / 4)) + rng.uniform(-20.0, 20.0)};
      layout.side = rng.uniform(0.1, 0.18) * camera.height;
      layout.tiltBack = rng.uniform(-50.0, 50.0);
      layout.tiltSide = rng.uniform(-50.0, 50.0);
      layout.roll = rng.uniform(0.0, 360.0);
      scene.markers.push_back(Placed((f + m) % 8, camera, layout));
    }
    frames.push_back(render::RenderFrame(
        camera, render::ClutterBackground(camera.Size(), seed + static_cast<std::uint32_t>(f)),
        scene).image);
  }
  return frames;
}

// Every frame through one detector, the results of each call in order.
std::vector<std::vector<MarkerValues>> DetectAll(Detector& detector,
                                                 const std::vector<cv::Mat>& frames,
                                                 const Mode& mode) {
  std::vector<std::vector<MarkerValues>> results;
  for (const cv::Mat& frame : frames) {
    Detect(detector, frame, mode.useSegments, mode.track);
    results.push_back(ValuesOf(detector));
  }
  return results;
}

using Results = std::vector<std::vector<MarkerValues>>;

// Two fresh detectors for the camera, each running one stream of frames on a thread of its own,
// at the same time.
std::pair<Results, Results> DetectAtOnce(const render::Camera& camera,
                                         const std::vector<cv::Mat>& first,
                                         const std::vector<cv::Mat>& second, const Mode& mode,
                                         PoseSelection selection) {
  Detector a;
  Detector b;
  Configure(a, camera);
  Configure(b, camera);
  a.SetPoseSelection(selection);
  b.SetPoseSelection(selection);
  std::pair<Results, Results> results;
  std::thread other([&] { results.second = DetectAll(b, second, mode); });
  results.first = DetectAll(a, first, mode);
  other.join();
  return results;
}

class IndependentDetectorsTest : public ::testing::TestWithParam<Mode> {};

// Detection runs on its caller's thread: detectors used one at a time leave the process with the
// threads it had. (Calls at once on two threads can meet in OpenCV's process-wide marking of
// nested loops, and OpenCV may then start its pool; this test comes first, before any such
// call of the tests below can have started it.)
TEST_P(IndependentDetectorsTest, OneCallAtATimeStartsNoThread) {
  const render::Camera camera{640, 480, 0.86};
  const std::vector<cv::Mat> frames = TiltedFrames(camera, 7, 31);
  const std::size_t threads = ThreadCount();
  Detector a;
  Detector b;
  Configure(a, camera);
  Configure(b, camera);
  std::size_t found = 0;
  for (Detector* detector : {&a, &b, &a}) {
    for (const auto& frame : DetectAll(*detector, frames, GetParam())) found += frame.size();
  }
  EXPECT_GT(found, 0u);
  EXPECT_EQ(ThreadCount(), threads);
}

TEST_P(IndependentDetectorsTest, TwoThreadsAtOnceGiveTheSequentialResults) {
  const render::Camera camera{640, 480, 0.86};
  const std::vector<cv::Mat> first = TiltedFrames(camera, 14, 11);
  const std::vector<cv::Mat> second = TiltedFrames(camera, 14, 23);

  Detector a;
  Detector b;
  Configure(a, camera);
  Configure(b, camera);
  const auto firstAlone = DetectAll(a, first, GetParam());
  const auto secondAlone = DetectAll(b, second, GetParam());
  std::size_t found = 0;
  for (const auto& frame : firstAlone) found += frame.size();
  ASSERT_GT(found, 20u);

  // Fresh detectors, so that tracking starts from nothing as it did above.
  const auto [firstTogether, secondTogether] =
      DetectAtOnce(camera, first, second, GetParam(), POSE_BEST_FIT);

  ASSERT_EQ(firstTogether.size(), firstAlone.size());
  ASSERT_EQ(secondTogether.size(), secondAlone.size());
  for (std::size_t f = 0; f < first.size(); ++f) {
    EXPECT_TRUE(SameValues(firstTogether[f], firstAlone[f])) << "first stream, frame " << f;
    EXPECT_TRUE(SameValues(secondTogether[f], secondAlone[f])) << "second stream, frame " << f;
  }
}

// Markers facing the camera send most constructions under the upright rule into jittered
// retries, which draw from the one process-wide source: on two threads at once they must not
// race (the thread sanitizer build checks), and every marker is still found. Which thread gets
// which draws is a matter of timing, so the poses are not compared.
TEST_P(IndependentDetectorsTest, RetriesOnTwoThreadsAtOnceFindEveryMarker) {
  const render::Camera camera{640, 480, 0.86};
  render::Scene scene;
  for (int m = 0; m < 4; ++m) {
    render::PoseLayout layout;
    layout.centre = {camera.width * (0.2 + 0.2 * m), camera.height * 0.5};
    layout.side = 90;
    layout.roll = 37.0 * m;
    scene.markers.push_back(Placed(m, camera, layout));
  }
  cv::Mat frame;
  {
    const SerialOpenCv serial;
    frame = RenderScene(camera, scene).image;
  }
  const std::vector<cv::Mat> frames(6, frame);

  const auto [fromA, fromB] = DetectAtOnce(camera, frames, frames, GetParam(), POSE_UPRIGHT_JITTER);
  for (const Results* results : {&fromA, &fromB}) {
    for (const auto& found : *results) EXPECT_EQ(found.size(), scene.markers.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, IndependentDetectorsTest, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return info.param.name; });

class ParallelBinarisationTest : public ::testing::TestWithParam<Mode> {};

TEST_P(ParallelBinarisationTest, GivesTheSameResultsAsTheCallersThread) {
  const render::Camera camera{1280, 720, 0.86};
  const std::vector<cv::Mat> frames = TiltedFrames(camera, 8, 41);
  Detector plain;
  Detector banded;
  Configure(plain, camera);
  Configure(banded, camera);
  EXPECT_FALSE(plain.GetParallelBinarisation());
  banded.SetParallelBinarisation(true);
  EXPECT_TRUE(banded.GetParallelBinarisation());
  // A copy keeps the choice.
  EXPECT_TRUE(Detector(banded).GetParallelBinarisation());

  const auto expected = DetectAll(plain, frames, GetParam());
  const auto actual = DetectAll(banded, frames, GetParam());
  for (std::size_t f = 0; f < frames.size(); ++f) {
    EXPECT_TRUE(SameValues(actual[f], expected[f])) << "frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ParallelBinarisationTest, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pemko::test
