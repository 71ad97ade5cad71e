// One detector over a few hundred small frames, every mode, drawing now and then: a per-frame or
// per-candidate leak shows under the sanitizer build's leak check.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

#include "detector/rendered_frames.h"
#include "render/sequence.h"

namespace pemko::test {
namespace {

TEST(DetectionLeakTest, ManyFramesInEveryMode) {
  const render::Camera camera{640, 480, 0.86};
  render::SequenceOptions options;
  options.frames = 12;
  options.seed = 5;
  options.minSide = 70;
  options.maxSide = 100;
  const std::vector<render::Scene> scenes = render::MakeSequence(camera, {1, 4}, options);
  ASSERT_EQ(scenes.size(), 12u);
  std::vector<cv::Mat> frames;
  for (const render::Scene& scene : scenes) {
    cv::Mat image = RenderScene(camera, scene, 170).image;
    // A dark square with no code: a quad whose decoding is rejected.
    cv::rectangle(image, cv::Rect(300, 200, 40, 40), cv::Scalar::all(15), cv::FILLED);
    frames.push_back(image);
  }

  Detector detector;
  Configure(detector, camera);
  unsigned int found = 0;
  for (int i = 0; i < 240; ++i) {
    cv::Mat image = frames[i % frames.size()].clone();
    IplImage header = cvIplImage(image);
    const bool useSegments = (i / 2) % 2 == 0;
    const bool draw = i % 5 == 0;
    if (i % 3 == 0) {
      detector.DetectMarkers(&header, useSegments, draw);
    } else {
      detector.DetectTrackMarkers(&header, useSegments, kKeepThreshold, kUpdateThreshold, draw);
    }
    found += detector.GetCountOfMarkersFound();
  }
  EXPECT_EQ(found, 2u * 240);
}

}  // namespace
}  // namespace pemko::test
