// Two MarkerDetectors, one a thread, give what they give one after the other.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "api/api_frames.h"
#include "api/small_markers.h"
#include "pemko/detector.hpp"
#include "support/quad_threshold_guard.h"
#include "support/serial_opencv.h"
#include "support/thread_count.h"

namespace pemko {
namespace {

using Results = std::vector<std::vector<Detection>>;

// Frames of one camera, each twice so that tracking carries markers over: the three markers at
// several sizes, upside down too (leaning forward, where the two planar poses fit nearly alike),
// and small markers tilted towards every side. Rendered on this thread alone, so that OpenCV's
// pool does not start in this process.
std::vector<cv::Mat> CameraFrames(cv::Size size) {
  const test::SerialOpenCv serial;
  std::vector<cv::Mat> frames;
  for (double fraction : {0.12, 0.2, 0.28}) {
    cv::Mat frame = test::ThreeMarkerFrame(size, fraction).image;
    frames.push_back(frame);
    frames.push_back(frame);
    cv::flip(frame, frame, -1);
    frames.push_back(frame);
  }
  test::SmallMarkerScenes scenes{size};
  scenes.frames = 4;
  for (const render::Frame& frame : test::RenderSmallMarkers(scenes, {})) {
    frames.push_back(frame.image);
    frames.push_back(frame.image);
  }
  return frames;
}

Results DetectAll(MarkerDetector& detector, const std::vector<cv::Mat>& frames) {
  Results run;
  for (const cv::Mat& frame : frames) run.push_back(detector.detect(frame));
  return run;
}

bool Same(const Results& a, const Results& b) {
  if (a.size() != b.size()) return false;
  for (size_t f = 0; f < a.size(); ++f) {
    if (a[f].size() != b[f].size()) return false;
    for (size_t i = 0; i < a[f].size(); ++i) {
      const Detection& x = a[f][i];
      const Detection& y = b[f][i];
      if (x.id != y.id || x.corners != y.corners || x.rvec != y.rvec || x.tvec != y.tvec ||
          x.state != y.state || x.modelView != y.modelView)
        return false;
    }
  }
  return true;
}

// Frames of every kind the detector takes, and the grey and BGRA ones converted, run on the
// caller's thread: the process keeps the threads it had. Meaningful only in a process whose
// threads OpenCV has not yet added to.
TEST(CallersThreadTest, EveryKindOfFrameLeavesTheThreadsAsTheyWere) {
  cv::Mat bgr;
  cv::Mat grey;
  cv::Mat bgra;
  {
    const test::SerialOpenCv serial;
    bgr = test::ThreeMarkerFrame({1280, 720}, 0.2).image;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
  }
  if (test::ThreadCount() != 1) GTEST_SKIP() << "this process runs other threads already";
  for (const bool tracking : {false, true}) {
    Options options;
    options.tracking = tracking;
    MarkerDetector detector(options);
    for (const cv::Mat& frame : {bgr, grey, bgra}) {
      EXPECT_EQ(detector.detect(frame).size(), 3u);
      EXPECT_EQ(detector.detect(frame).size(), 3u);
    }
  }
  EXPECT_EQ(test::ThreadCount(), 1u);
}

struct Camera {
  Options options;
  std::vector<cv::Mat> frames;
};

class TwoThreadsTest : public test::QuadThresholdGuard {
 protected:
  std::vector<Camera> Cameras() const {
    Options tracking;
    tracking.tracking = true;
    Options segments;
    segments.path = QuadPath::Segments;
    return {{tracking, CameraFrames({1280, 720})}, {segments, CameraFrames({640, 480})}};
  }
};

TEST_F(TwoThreadsTest, DetectorsOnTwoThreadsGiveTheirResultsOneAfterTheOther) {
  const std::vector<Camera> cameras = Cameras();
  std::vector<Results> oneAfterTheOther;
  for (const Camera& camera : cameras) {
    MarkerDetector detector(camera.options);
    oneAfterTheOther.push_back(DetectAll(detector, camera.frames));
  }

  // The detectors are made on their own threads, as one per camera would be.
  for (int round = 0; round < 3; ++round) {
    std::vector<Results> together(cameras.size());
    std::vector<std::thread> threads;
    for (size_t c = 0; c < cameras.size(); ++c) {
      threads.emplace_back([&, c] {
        MarkerDetector detector(cameras[c].options);
        together[c] = DetectAll(detector, cameras[c].frames);
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t c = 0; c < cameras.size(); ++c) {
      EXPECT_TRUE(Same(together[c], oneAfterTheOther[c])) << "camera " << c << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace pemko
