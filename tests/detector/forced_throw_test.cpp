// OpenCV errors forced inside the constructors of Marker and Detector and inside detection
// calls: each reaches the caller, and nothing that was made before it is lost (the sanitizer
// build's leak check sees every matrix, image and storage that was not released).
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <functional>
#include <string>
#include <vector>

#include "detector/decoding/decoding.h"
#include "detector/rendered_frames.h"
#include "support/detector_access.h"
#include "support/quad_threshold_guard.h"

namespace pemko::test {
namespace {

// A marker facing the camera, as code reading hands its corners over.
const CvPoint2D32f kCorners[4] = {{420, 180}, {420, 300}, {300, 300}, {300, 180}};

struct CameraModel {
  float intrinsics[9] = {550, 0, 320, 0, 550, 240, 0, 0, 1};
  float distortion[4] = {0, 0, 0, 0};
  CvMat matrix = cvMat(3, 3, CV_32FC1, intrinsics);
  CvMat coefficients = cvMat(1, 4, CV_32FC1, distortion);
};

render::Scene TwoMarkers(const render::Camera& camera, double shift = 0) {
  render::PoseLayout left;
  left.centre = {0.3 * camera.width + shift, 0.5 * camera.height};
  left.side = 0.25 * camera.height;
  left.tiltBack = 30;
  render::PoseLayout right = left;
  right.centre = {0.7 * camera.width + shift, 0.5 * camera.height};
  right.roll = 120;
  return {{Placed(1, camera, left), Placed(6, camera, right)}};
}

// A detector that finds the two markers, then constructs their Marker with a camera matrix that
// OpenCV's pose solver refuses: the header over the detector's intrinsics claims two columns.
void DetectWithARefusedCameraMatrix(bool useSegments, bool track) {
  const render::Camera camera{640, 480, 0.86};
  Detector detector;
  Configure(detector, camera);
  if (track) {
    Detect(detector, RenderScene(camera, TwoMarkers(camera)).image, useSegments, false);
    ASSERT_EQ(detector.GetCountOfMarkersFound(), 2u);
  }
  const_cast<CvMat&>(detail::Internals(detector).cameraMatrix).cols = 2;
  // A tracked marker that hardly moved is kept without a solve; these moved too far for tracking
  // and are decoded afresh.
  Detect(detector, RenderScene(camera, TwoMarkers(camera, 40)).image, useSegments, track);
}

struct ThrowCase {
  std::string name;
  std::function<void()> run;
};

void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }

std::vector<ThrowCase> ThrowCases() {
  return {
      {"MarkerWithACameraMatrixOfTwoByTwo",
       [] {
         CameraModel model;
         model.matrix = cvMat(2, 2, CV_32FC1, model.intrinsics);
         const Marker marker(3, kCorners, &model.matrix, &model.coefficients);
       }},
      {"MarkerWithThreeDistortionCoefficients",
       [] {
         CameraModel model;
         model.coefficients = cvMat(1, 3, CV_32FC1, model.distortion);
         const Marker marker(3, kCorners, &model.matrix, &model.coefficients);
       }},
      {"MarkerUnderTheUprightRuleWithACameraMatrixOfTwoByTwo",
       [] {
         CameraModel model;
         model.matrix = cvMat(2, 2, CV_32FC1, model.intrinsics);
         const Marker marker(3, kCorners, &model.matrix, &model.coefficients,
                             POSE_UPRIGHT_JITTER);
       }},
      {"SizedDetectorWithANegativeCodeCellSize",
       [] { const Detector detector(640, 480, 0.86, 400, 10, 8, 16, -1, 45, 15); }},
      {"SizedDetectorWithAHugeCodeCellSize",
       [] { const Detector detector(640, 480, 0.86, 400, 10, 8, 16, 1 << 20, 45, 15); }},
      {"SizedDetectorWithACodeCellSizeWhoseImageSideExceedsInt",
       [] { const Detector detector(640, 480, 0.86, 400, 10, 8, 16, 1 << 28, 45, 15); }},
      {"DetectionOfAFrameOfAnotherSize",
       [] {
         Detector detector;
         Configure(detector, render::Camera{640, 480, 0.86});
         Detect(detector, cv::Mat(240, 320, CV_8UC3, cv::Scalar::all(128)), false, false);
       }},
      {"DetectionWithARefusedPoseSolve", [] { DetectWithARefusedCameraMatrix(false, false); }},
      {"SegmentDetectionWithARefusedPoseSolve",
       [] { DetectWithARefusedCameraMatrix(true, false); }},
      {"TrackingWithARefusedPoseSolve", [] { DetectWithARefusedCameraMatrix(false, true); }},
      {"CodeReadingWithAWarpOpenCvRefuses",
       [] {
         // A 16-bit frame goes to cvWarpPerspective, which wants the code image's type.
         cv::Mat grey(480, 640, CV_16UC1, cv::Scalar::all(300));
         CvMat source = cvMat(grey);
         cv::Mat code(90, 90, CV_8UC1);
         IplImage codeImage = cvIplImage(code);
         const CvPoint2D32f codeCorners[4] = {{0, 0}, {90, 0}, {90, 90}, {0, 90}};
         bool grid[5][5];
         detail::ReadCodeGrid(&source, kCorners, &codeImage, codeCorners, 10, grid);
       }},
  };
}

class ForcedThrowTest : public QuadThresholdGuard, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(ForcedThrowTest, OpenCvErrorReachesTheCaller) {
  EXPECT_THROW(GetParam().run(), cv::Exception);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForcedThrowTest, ::testing::ValuesIn(ThrowCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pemko::test
