// The markers pemko-markers writes are the markers the library finds: each PNG the tool wrote is
// warped into a frame at a known pose, and detection reports its id, its corners and its pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "pemko.h"
#include "render/camera.h"
#include "render/marker_layout.h"
#include "render/pose.h"
#include "render/projection.h"
#include "render/random_pose.h"
#include "tools/tool_runner.h"

namespace pemko::test {
namespace {

const std::string kTool = PEMKO_MARKERS_EXE;
constexpr int kPngSide = 390;  // 13 cells of 30 pixels: the black square and a two-cell margin

struct PrintedMarker {
  int id;
  render::Pose pose;
};

constexpr int kSupersampling = 4;
// The detected outline runs through the centres of the black square's boundary pixels, half a
// pixel inside its edges, so corners sit up to about a pixel inside the true ones (0.95 px
// measured here).
constexpr double kCornerTolerance = 1.25;

// A point of the frame in the supersampled frame; pixel centres sit at integers in both.
cv::Point2f Supersampled(const cv::Point2d& p) {
  return {static_cast<float>(kSupersampling * (p.x + 0.5) - 0.5),
          static_cast<float>(kSupersampling * (p.y + 0.5) - 0.5)};
}

// Warps the PNG so that its outer edges land on the printed square's projected outline, in a
// frame four times as fine (`fine`), which is later averaged down: each frame pixel then holds
// the mean of the picture over its area, as a camera would see it.
void WarpInto(cv::Mat& fine, const cv::Mat& png, const render::Camera& camera,
              const render::Pose& pose) {
  const float edge = static_cast<float>(png.cols) - 0.5f;
  const std::vector<cv::Point2f> from = {{-0.5f, -0.5f}, {edge, -0.5f}, {edge, edge},
                                         {-0.5f, edge}};
  std::vector<cv::Point2f> to;
  for (const cv::Point2d& p :
       render::PrintedCorners(camera, pose, render::kDefaultMarginCells)) {
    to.push_back(Supersampled(p));
  }
  cv::Mat colour;
  cv::cvtColor(png, colour, cv::COLOR_GRAY2BGR);
  cv::warpPerspective(colour, fine, cv::getPerspectiveTransform(from, to), fine.size(),
                      cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
}

// Two rows of four, tilted back as on a table and turned every way in their plane.
std::vector<PrintedMarker> Layout(const render::Camera& camera) {
  std::vector<PrintedMarker> markers;
  for (int id = 0; id < render::kMarkerIds; ++id) {
    render::PoseLayout layout;
    layout.centre = {170.0 + 313 * (id % 4), 190.0 + 320 * (id / 4)};
    layout.side = 96 + 6 * id;
    layout.tiltBack = 25 + 2 * id;
    layout.tiltSide = id % 2 == 0 ? 10 : -10;
    layout.roll = 45.0 * id - 150;
    markers.push_back({id, render::MakePose(camera, layout)});
  }
  return markers;
}

double RotationErrorDegrees(const Marker& marker, const render::Pose& truth) {
  const cv::Vec3d rvec(cvmGet(marker.rotationVector, 0, 0), cvmGet(marker.rotationVector, 1, 0),
                       cvmGet(marker.rotationVector, 2, 0));
  cv::Matx33d solved;
  cv::Rodrigues(rvec, solved);
  cv::Vec3d turn;
  cv::Rodrigues(solved.t() * render::RotationOf(truth), turn);
  return cv::norm(turn) * 180 / CV_PI;
}

class PrintedMarkersTest : public ::testing::TestWithParam<bool> {};

TEST_P(PrintedMarkersTest, EveryIdIsFoundWhereItWasRenderedBack) {
  const ScratchFolder out;
  const ToolRun run = RunTool(kTool, {"--out", out.path().string(), "--no-svg", "--png-side",
                                      std::to_string(kPngSide)});
  ASSERT_EQ(run.exitCode, 0) << run.errors;

  const render::Camera camera{1280, 720, 0.86};
  const std::vector<PrintedMarker> printed = Layout(camera);
  cv::Mat fine(camera.Size() * kSupersampling, CV_8UC3, cv::Scalar::all(128));
  for (const PrintedMarker& marker : printed) {
    const cv::Mat png =
        cv::imread(out / ("marker-" + std::to_string(marker.id) + ".png"),
                   cv::IMREAD_GRAYSCALE);
    ASSERT_EQ(png.cols, kPngSide) << "marker " << marker.id;
    ASSERT_TRUE(render::InsideFrame(camera, marker.pose, render::kDefaultMarginCells, 2))
        << "marker " << marker.id;
    WarpInto(fine, png, camera, marker.pose);
  }
  cv::Mat frame;
  cv::resize(fine, frame, camera.Size(), 0, 0, cv::INTER_AREA);

  Detector detector;
  detector.SetResolutionAndFOV(camera.width, camera.height, camera.fov, 400, 10);
  IplImage header = cvIplImage(frame);
  detector.DetectMarkers(&header, GetParam(), false);

  ASSERT_EQ(detector.GetCountOfMarkersFound(), printed.size());
  for (const PrintedMarker& truth : printed) {
    SCOPED_TRACE("marker " + std::to_string(truth.id));
    const std::vector<Marker>& found = *detector.GetAllMarkers();
    const auto marker = std::find_if(found.begin(), found.end(),
                                     [&](const Marker& m) { return m.id == truth.id; });
    ASSERT_NE(marker, found.end());
    const std::array<cv::Point2d, 4> corners = render::ProjectCorners(camera, truth.pose);
    for (int k = 0; k < 4; ++k) {
      EXPECT_LT(cv::norm(cv::Point2d(marker->corners[k].x, marker->corners[k].y) - corners[k]),
                kCornerTolerance)
          << "corner " << k;
    }
    EXPECT_LT(RotationErrorDegrees(*marker, truth.pose), 2.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, PrintedMarkersTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Segments" : "Approximation";
                         });

}  // namespace
}  // namespace pemko::test
