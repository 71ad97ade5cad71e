// The frames and settings a detector refuses, through every way a frame size enters, and the
// floors of the quad thresholds.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

#include "detector/rendered_frames.h"
#include "pemko.h"
#include "support/detector_access.h"
#include "support/quad_threshold_guard.h"

namespace pemko::test {
namespace {

using detail::Internals;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A white frame with two black squares holding white squares, one at each end of the longest
// side: code reading warps both, and frames at least 32767 pixels wide made OpenCV's warp throw.
cv::Mat FrameWithSquares(int width, int height) {
  cv::Mat image(height, width, CV_8UC3, cv::Scalar::all(255));
  const int side = std::min(50, height - 10);
  if (side < 10) return image;
  for (int x : {10, width - side - 10}) {
    cv::rectangle(image, cv::Rect(x, 5, side, side), cv::Scalar::all(0), cv::FILLED);
    cv::rectangle(image, cv::Rect(x + side / 5, 5 + side / 5, side * 3 / 5, side * 3 / 5),
                  cv::Scalar::all(255), cv::FILLED);
  }
  return image;
}

// Both detection calls on both paths finish without an exception and find nothing.
void ExpectFindsNothing(Detector& detector, cv::Mat image) {
  IplImage header = cvIplImage(image);
  for (bool useSegments : {false, true}) {
    EXPECT_NO_THROW(detector.DetectMarkers(&header, useSegments, false)) << useSegments;
    EXPECT_EQ(detector.GetCountOfMarkersFound(), 0u) << useSegments;
    EXPECT_NO_THROW(detector.DetectTrackMarkers(&header, useSegments, kKeepThreshold,
                                                kUpdateThreshold, false))
        << useSegments;
    EXPECT_EQ(detector.GetCountOfMarkersFound(), 0u) << useSegments;
  }
}

void ExpectNotReady(const Detector& detector) {
  const detail::DetectorInternals d = Internals(detector);
  EXPECT_EQ(d.grayImage, nullptr);
  EXPECT_EQ(d.binaryImage, nullptr);
  EXPECT_EQ(d.imageSize.x, 0);
  EXPECT_EQ(d.imageSize.y, 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(d.cameraMatrixData[i], 0.0f) << i;
  EXPECT_NE(d.codeImage, nullptr);
}

struct Entry {
  std::string name;
  std::function<std::unique_ptr<Detector>(int width, int height, double fov)> make;
};

void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

const Entry kEntries[] = {
    {"Retarget",
     [](int w, int h, double fov) {
       auto d = std::make_unique<Detector>();
       d->SetResolutionAndFOV(w, h, fov, 400, 10);
       return d;
     }},
    // A detector that was ready for another size first.
    {"RetargetFromReady",
     [](int w, int h, double fov) {
       auto d = std::make_unique<Detector>(640, 480, 0.86, 400, 10, 8, 16, 10, 45, 15);
       d->SetResolutionAndFOV(w, h, fov, 400, 10);
       return d;
     }},
    {"SizingConstructor",
     [](int w, int h, double fov) { return std::make_unique<Detector>(w, h, fov); }},
    {"FullConstructor",
     [](int w, int h, double fov) {
       return std::make_unique<Detector>(w, h, fov, 400, 10, 8, 16, 10, 45, 15);
     }},
};

struct RefusedFrame {
  std::string name;
  int width;
  int height;
  double fov;
};

void PrintTo(const RefusedFrame& f, std::ostream* os) { *os << f.name; }

const RefusedFrame kRefusedFrames[] = {
    {"SideOverflowingCrossProducts", 46400, 8, 0.86},
    {"WidthOneAboveTheLargest", Detector::MaxFrameSide + 1, 64, 0.86},
    {"HeightOneAboveTheLargest", 64, Detector::MaxFrameSide + 1, 0.86},
    {"HugeWidth", std::numeric_limits<int>::max(), 8, 0.86},
    {"TooManyPixels", Detector::MaxFrameSide, Detector::MaxFramePixels / Detector::MaxFrameSide + 1,
     0.86},
    {"ZeroWidth", 0, 48, 0.86},
    {"ZeroHeight", 64, 0, 0.86},
    {"NegativeWidth", -64, 48, 0.86},
    {"NegativeBoth", -1, -1, 0.86},
    {"FovZero", 64, 48, 0.0},
    {"FovNegative", 64, 48, -0.86},
    {"FovNaN", 64, 48, kNaN},
    {"FovInfinite", 64, 48, kInf},
    {"FovMinusInfinite", 64, 48, -kInf},
    {"FovRoundingToZero", 64, 48, 1e-300},
    {"FovOverflowingFloat", 64, 48, 1e300},
    // A focal length of 1e-28 pixels, which gave markers a pose of NaN.
    {"FovTiny", 127, 53, 1e-30},
    {"FovJustBelowTheSmallest", 64, 48, Detector::MinFocalFactor * 0.999},
    {"FovJustAboveTheLargest", 64, 48, Detector::MaxFocalFactor * 1.001},
};

class RefusedFrameTest : public QuadThresholdGuard,
                         public testing::WithParamInterface<std::tuple<Entry, RefusedFrame>> {};

TEST_P(RefusedFrameTest, LeavesTheDetectorNotReadyAndDetectionFindsNothing) {
  const auto& [entry, frame] = GetParam();
  const std::unique_ptr<Detector> detector = entry.make(frame.width, frame.height, frame.fov);
  ExpectNotReady(*detector);
  // The caller hands over a frame of the size it asked for, where one can be made.
  const bool makeable = frame.width > 0 && frame.height > 0 &&
                        std::int64_t{frame.width} * frame.height <= 4'000'000;
  ExpectFindsNothing(*detector, makeable ? FrameWithSquares(frame.width, frame.height)
                                         : FrameWithSquares(640, 64));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, RefusedFrameTest,
    testing::Combine(testing::ValuesIn(kEntries), testing::ValuesIn(kRefusedFrames)),
    [](const auto& info) {
      return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
    });

// The largest sides are accepted, and code reading on quads at the far end of such a frame
// works.
class LargestFrameTest : public QuadThresholdGuard,
                         public testing::WithParamInterface<std::tuple<Entry, bool>> {};

TEST_P(LargestFrameTest, IsReadyAndDetectionRuns) {
  const auto& [entry, wide] = GetParam();
  const int width = wide ? Detector::MaxFrameSide : 64;
  const int height = wide ? 64 : Detector::MaxFrameSide;
  const std::unique_ptr<Detector> detector = entry.make(width, height, 0.86);
  const detail::DetectorInternals d = Internals(*detector);
  ASSERT_NE(d.grayImage, nullptr);
  EXPECT_EQ(d.imageSize.x, width);
  EXPECT_EQ(d.imageSize.y, height);
  cv::Mat image = FrameWithSquares(width, height);
  if (!wide) image = FrameWithSquares(height, width).t();
  ExpectFindsNothing(*detector, image);
}

INSTANTIATE_TEST_SUITE_P(Sides, LargestFrameTest,
                         testing::Combine(testing::ValuesIn(kEntries), testing::Bool()),
                         [](const auto& info) {
                           return std::get<0>(info.param).name +
                                  (std::get<1>(info.param) ? "_Wide" : "_Tall");
                         });

// One marker in the middle of a 1280 x 720 frame, lying back a little.
render::Frame CentredMarker(int id) {
  render::Scene scene;
  render::PoseLayout layout;
  layout.centre = {640, 360};
  layout.side = 200;
  layout.tiltBack = 20;
  scene.markers.push_back(Placed(id, kHdCamera, layout));
  return RenderScene(kHdCamera, scene);
}

// A marker seen through a camera model of the smallest and the largest accepted focal factor:
// the pose is wrong for the scene but finite.
class FocalFactorTest : public QuadThresholdGuard, public testing::WithParamInterface<double> {};

TEST_P(FocalFactorTest, AcceptedFactorsGiveFinitePoses) {
  const render::Frame frame = CentredMarker(6);
  Detector detector;
  detector.SetResolutionAndFOV(1280, 720, GetParam(), 400, 10);
  Detect(detector, frame.image, false, false);
  ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);
  double matrix[16];
  detector.GetMarker(0).GetOpenGlMatrix(matrix, true);
  for (double v : matrix) EXPECT_TRUE(std::isfinite(v)) << v;
}

INSTANTIATE_TEST_SUITE_P(Factors, FocalFactorTest,
                         testing::Values(Detector::MinFocalFactor, 0.86, Detector::MaxFocalFactor),
                         [](const auto& info) {
                           return info.index == 0 ? std::string("Smallest")
                                                  : info.index == 1 ? std::string("Usual")
                                                                    : std::string("Largest");
                         });

// The thresholds of SetResolutionAndFOV at 640 x 480, a third of the reference pixel count.
struct QuadThresholdCase {
  std::string name;
  double minQuadArea;
  double minQuadEdgeLength;
  bool refused;
  double expectedArea;  // when accepted
  double expectedEdge;
};

void PrintTo(const QuadThresholdCase& c, std::ostream* os) { *os << c.name; }

const QuadThresholdCase kQuadThresholdCases[] = {
    {"Usual", 400, 10, false, 400.0 / 3, 10.0 / 3},
    {"AreaZero", 0, 10, false, Detector::MinQuadAreaFloor, 10.0 / 3},
    {"AreaTiny", 1e-30, 10, false, Detector::MinQuadAreaFloor, 10.0 / 3},
    {"AreaNegative", -400, 10, false, Detector::MinQuadAreaFloor, 10.0 / 3},
    {"AreaJustAboveTheFloor", 75.03, 10, false, 25.01, 10.0 / 3},
    {"EdgeZero", 400, 0, false, 400.0 / 3, Detector::MinQuadEdgeLengthFloor},
    {"EdgeTiny", 400, 1e-30, false, 400.0 / 3, Detector::MinQuadEdgeLengthFloor},
    {"EdgeNegative", 400, -10, false, 400.0 / 3, Detector::MinQuadEdgeLengthFloor},
    {"AreaNaN", kNaN, 10, true, 0, 0},
    {"AreaInfinite", kInf, 10, true, 0, 0},
    {"AreaMinusInfinite", -kInf, 10, true, 0, 0},
    {"EdgeNaN", 400, kNaN, true, 0, 0},
    {"EdgeInfinite", 400, kInf, true, 0, 0},
    {"EdgeMinusInfinite", 400, -kInf, true, 0, 0},
};

class QuadThresholdTest : public QuadThresholdGuard,
                          public testing::WithParamInterface<QuadThresholdCase> {};

TEST_P(QuadThresholdTest, ClampedToTheFloorsOrRefused) {
  const QuadThresholdCase& c = GetParam();
  Quad::minQuadArea = 1234;
  Quad::minQuadEdgeLength = 56;
  Detector detector;
  detector.SetResolutionAndFOV(640, 480, 0.86, c.minQuadArea, c.minQuadEdgeLength);
  if (c.refused) {
    ExpectNotReady(detector);
    EXPECT_EQ(Quad::minQuadArea, 1234);
    EXPECT_EQ(Quad::minQuadEdgeLength, 56);
  } else {
    EXPECT_NE(Internals(detector).grayImage, nullptr);
    EXPECT_DOUBLE_EQ(Quad::minQuadArea, c.expectedArea);
    EXPECT_DOUBLE_EQ(Quad::minQuadEdgeLength, c.expectedEdge);
  }
  ExpectFindsNothing(detector, FrameWithSquares(640, 480));
}

INSTANTIATE_TEST_SUITE_P(Values, QuadThresholdTest, testing::ValuesIn(kQuadThresholdCases),
                         [](const auto& info) { return info.param.name; });

// A refused re-targeting keeps the markers of the last detection readable, as any re-targeting
// does, and the next detection call empties the list.
class RefusedRetargetTest : public QuadThresholdGuard {};

TEST_F(RefusedRetargetTest, KeepsTheMarkersUntilTheNextDetection) {
  const render::Frame frame = CentredMarker(3);
  Detector detector;
  Configure(detector, kHdCamera);
  Detect(detector, frame.image, false, false);
  ASSERT_EQ(detector.GetCountOfMarkersFound(), 1u);

  detector.SetResolutionAndFOV(1280, 720, kNaN, 400, 10);
  EXPECT_EQ(detector.GetCountOfMarkersFound(), 1u);
  ExpectNotReady(detector);
  Detect(detector, frame.image, false, true);
  EXPECT_EQ(detector.GetCountOfMarkersFound(), 0u);

  Configure(detector, kHdCamera);
  Detect(detector, frame.image, false, false);
  EXPECT_EQ(detector.GetCountOfMarkersFound(), 1u);
}

// Code reading at the full constructor's code cell sizes: a size of 0 leaves the code image
// without pixels, so no code reads and nothing is found; small and large sizes read the marker.
struct CodeCellCase {
  std::string name;
  int cellSize;
  std::size_t found;
};

void PrintTo(const CodeCellCase& c, std::ostream* os) { *os << c.name; }

class CodeCellSizeTest : public QuadThresholdGuard,
                         public testing::WithParamInterface<std::tuple<CodeCellCase, bool>> {};

TEST_P(CodeCellSizeTest, ReadsTheMarkerOrFindsNothing) {
  const auto& [c, useSegments] = GetParam();
  Detector detector(1280, 720, 0.86, 400, 10, 8, 16, c.cellSize, 45, 15);
  Configure(detector, kHdCamera);
  Detect(detector, CentredMarker(5).image, useSegments, false);
  EXPECT_EQ(detector.GetCountOfMarkersFound(), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CodeCellSizeTest,
    testing::Combine(testing::Values(CodeCellCase{"Zero", 0, 0}, CodeCellCase{"Three", 3, 1},
                                     CodeCellCase{"Default", 10, 1},
                                     CodeCellCase{"Large", 100, 1}),
                     testing::Bool()),
    [](const auto& info) {
      return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_Segments" : "_Contours");
    });

}  // namespace
}  // namespace pemko::test
