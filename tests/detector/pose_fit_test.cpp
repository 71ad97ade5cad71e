// Every pose the detector reports fits its own corners: rendered frames of markers tilted in
// every direction and turned in their plane, both paths, detection and tracking.
#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>

#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "detector/rendered_frames.h"
#include "marker/planar_poses.h"
#include "marker/pose_selection.h"
#include "marker/rotation.h"
#include "pemko.h"
#include "render/pose.h"
#include "support/detector_access.h"

namespace pemko::test {
namespace {

constexpr double kTiltAxes[8] = {0, 45, 90, 135, 180, 225, 270, 315};

// Eight markers, each tilted about another axis, all by `tilt` degrees and turned by `roll`;
// `shift` moves them all to the right (pixels).
render::Scene TiltedEveryWay(double tilt, double roll, double shift) {
  render::Scene scene;
  for (int i = 0; i < 8; ++i) {
    const cv::Point2d centre(160 + 320 * (i % 4) + shift, 180 + 360 * (i / 4));
    render::PlacedMarker marker;
    marker.id = i;
    marker.pose = render::PlacePose(
        kHdCamera, centre, 110,
        render::TiltRotation(kTiltAxes[i], tilt) * render::FacingRotation(roll + 20 * i));
    scene.markers.push_back(marker);
  }
  return scene;
}

double CornerRms(const Marker& marker, const cv::Matx33d& cameraMatrix) {
  std::vector<cv::Point2f> projected;
  const std::vector<cv::Point3f> model = {
      {-2.5f, -2.5f, 0}, {-2.5f, 2.5f, 0}, {2.5f, 2.5f, 0}, {2.5f, -2.5f, 0}};
  cv::projectPoints(model, VectorOf(marker.rotationVector), VectorOf(marker.translationVector),
                    cameraMatrix, cv::noArray(), projected);
  double sum = 0;
  for (int k = 0; k < 4; ++k) {
    sum += std::pow(projected[k].x - marker.corners[k].x, 2) +
           std::pow(projected[k].y - marker.corners[k].y, 2);
  }
  return std::sqrt(sum / 4);
}

// Model corner k drawn by OpenGL from GetOpenGlMatrix(m, true) and the pixel-centred projection
// into a viewport of the frame's size, in OpenCV's pixel coordinates (y down, pixel centres on
// integers).
cv::Point2d DrawnCorner(const Marker& marker, const Detector& detector, int k) {
  double modelView[16];
  double projection[16];
  marker.GetOpenGlMatrix(modelView, true);
  detector.GetPixelCentredProjection(projection, 1.0f, 1000.0f);
  const double h = Marker::MarkerScale / 2;
  const cv::Vec4d model((k < 2 ? -h : h), (k == 0 || k == 3 ? -h : h), 0, 1);
  // Column-major storage read as row-major is the transpose.
  const cv::Matx44d mv = cv::Matx44d(modelView).t();
  const cv::Matx44d p = cv::Matx44d(projection).t();
  const cv::Vec4d clip = p * (mv * model);
  const double w = kHdCamera.width;
  const double ht = kHdCamera.height;
  const double windowX = (clip[0] / clip[3] + 1) / 2 * w;
  const double windowY = (clip[1] / clip[3] + 1) / 2 * ht;  // from the bottom
  return {windowX - 0.5, ht - windowY - 0.5};
}

using FitCase = std::tuple<bool, bool, double, double>;  // segments, tracking, tilt, roll

class PoseFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(PoseFitTest, EveryPoseReprojectsOntoItsCorners) {
  const auto [useSegments, tracking, tilt, roll] = GetParam();
  Detector detector;
  Configure(detector, kHdCamera);
  Detect(detector, RenderScene(kHdCamera, TiltedEveryWay(tilt, roll, 0)).image, useSegments,
         tracking);
  if (tracking) {
    // Moved far enough for every marker to be updated rather than kept.
    Detect(detector, RenderScene(kHdCamera, TiltedEveryWay(tilt, roll, 8)).image, useSegments,
           true);
  }

  ASSERT_EQ(detector.GetCountOfMarkersFound(), 8u);
  for (const Marker& marker : Found(detector)) {
    SCOPED_TRACE("marker " + std::to_string(marker.id));
    if (tracking) {
      EXPECT_EQ(marker.state, 2);
    }
    const double rms = CornerRms(marker, kHdCamera.Matrix());
    EXPECT_LT(rms, 0.5);
    EXPECT_NEAR(marker.reprojectionError, rms, 1e-3);
    for (int k = 0; k < 4; ++k) {
      const cv::Point2d corner(marker.corners[k].x, marker.corners[k].y);
      EXPECT_LT(cv::norm(DrawnCorner(marker, detector, k) - corner), 1.0) << "corner " << k;
    }
  }
}

std::string FitCaseName(const ::testing::TestParamInfo<FitCase>& info) {
  const auto [useSegments, tracking, tilt, roll] = info.param;
  return PathName(useSegments) + (tracking ? "Tracked" : "Detected") + "Tilt" +
         std::to_string(static_cast<int>(tilt)) + "Roll" + std::to_string(static_cast<int>(roll));
}

INSTANTIATE_TEST_SUITE_P(Frames, PoseFitTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool(),
                                            ::testing::Values(0, 10, 25, 45),
                                            ::testing::Values(0, 135, 250)),
                         FitCaseName);

// Unrefined corners lie half a pixel inside the edges, the same on the near and the far side of
// a tilted marker: the pose that fits them best leans the marker by a few tenths of a degree.
// The detector's poses, taken from the outline those corners were traced on, are closer to the
// truth, detected and tracked.
class TracedCornerPoseTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(TracedCornerPoseTest, PosesCloserThanTheBestFitToTheCorners) {
  const auto [useSegments, tracking] = GetParam();
  Detector detector;
  Configure(detector, kHdCamera);
  render::Frame frame = RenderScene(kHdCamera, TiltedEveryWay(45, 30, 0));
  Detect(detector, frame.image, useSegments, tracking);
  if (tracking) {
    frame = RenderScene(kHdCamera, TiltedEveryWay(45, 30, 8));
    Detect(detector, frame.image, useSegments, true);
  }
  ASSERT_EQ(detector.GetCountOfMarkersFound(), 8u);
  const detail::DetectorInternals internals = detail::Internals(detector);
  double ours = 0;
  double fitted = 0;
  for (const Marker& marker : Found(detector)) {
    const render::Pose& truth = frame.truth.markers[static_cast<size_t>(marker.id)].pose;
    ours += PoseErrorOf(marker, truth).rotationDegrees;
    const PoseChoice best = BestFitPose(
        marker.corners, PoseCamera(&internals.cameraMatrix, &internals.distortionCoeffs));
    fitted += RotationAngleBetween(best.pose.rotation, truth.rvec) * 180 / CV_PI;
  }
  EXPECT_LT(ours, 0.6 * fitted) << "mean rotation error " << ours / 8
                                << " degrees, best fit to the corners " << fitted / 8;
}

INSTANTIATE_TEST_SUITE_P(Frames, TracedCornerPoseTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                           return PathName(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "Tracked" : "Detected");
                         });

TEST(PoseSelectionSetting, BestFitUnlessSetAndCarriedByCopies) {
  Detector detector;
  EXPECT_EQ(detector.GetPoseSelection(), POSE_BEST_FIT);
  detector.SetPoseSelection(POSE_UPRIGHT_JITTER);
  EXPECT_EQ(Detector(detector).GetPoseSelection(), POSE_UPRIGHT_JITTER);
  Detector assigned;
  assigned = detector;
  EXPECT_EQ(assigned.GetPoseSelection(), POSE_UPRIGHT_JITTER);
}

// Only the best fit solves the other pose, so what a marker reports of it shows which selection
// built or updated it.
TEST(PoseSelectionSetting, DetectionAndTrackingUseTheDetectorsSelection) {
  for (const PoseSelection selection : {POSE_BEST_FIT, POSE_UPRIGHT_JITTER}) {
    for (const bool tracking : {false, true}) {
      SCOPED_TRACE(std::string(selection == POSE_BEST_FIT ? "best fit" : "upright jitter") +
                   (tracking ? ", tracking" : ", detection"));
      Detector detector;
      Configure(detector, kHdCamera);
      Detect(detector, RenderScene(kHdCamera, TiltedEveryWay(25, 0, 0)).image, false, false);
      detector.SetPoseSelection(selection);
      Detect(detector, RenderScene(kHdCamera, TiltedEveryWay(25, 0, tracking ? 8 : 0)).image,
             false, tracking);
      ASSERT_EQ(detector.GetCountOfMarkersFound(), 8u);
      for (const Marker& marker : Found(detector)) {
        EXPECT_EQ(marker.state, tracking ? 2 : 0);
        EXPECT_EQ(std::isnan(marker.alternativeReprojectionError),
                  selection == POSE_UPRIGHT_JITTER);
      }
    }
  }
}

}  // namespace
}  // namespace pemko::test

namespace pemko::test {
namespace {

// A marker with part of its outline hidden, found on the segment path: a corner rebuilt from the
// lines of its edges lies pixels off where the outline was cut short, but the pose must still be
// the marker's, with or without refined corners, detected or tracked.
struct HiddenPartCase {
  std::string name;
  render::Patch patch;
};

void PrintTo(const HiddenPartCase& c, std::ostream* os) { *os << c.name; }

class HiddenPartPoseTest : public ::testing::TestWithParam<HiddenPartCase> {};

TEST_P(HiddenPartPoseTest, PoseIsTheMarkers) {
  render::Scene scene = TiltedEveryWay(30, 10, 0);
  for (render::PlacedMarker& marker : scene.markers) marker.patches.push_back(GetParam().patch);
  const render::Frame frame = RenderScene(kHdCamera, scene);
  for (const bool refine : {false, true}) {
    Detector detector;
    Configure(detector, kHdCamera);
    detector.SetCornerRefinement(refine);
    for (const bool tracking : {false, true, true}) {
      SCOPED_TRACE(std::string(refine ? "refined, " : "") + (tracking ? "tracking" : "detection"));
      Detect(detector, frame.image, true, tracking);
      int found = 0;
      for (const render::MarkerTruth& truth : frame.truth.markers) {
        const std::vector<Marker> same = WithId(Found(detector), truth.id);
        if (same.size() != 1) continue;
        ++found;
        const PoseError error = PoseErrorOf(same[0], truth.pose);
        EXPECT_LT(error.rotationDegrees, 1.0) << "marker " << truth.id;
        EXPECT_LT(error.distanceFraction, 0.005) << "marker " << truth.id;
      }
      EXPECT_GE(found, 6);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patches, HiddenPartPoseTest,
    ::testing::Values(HiddenPartCase{"CornerHidden", {render::PatchKind::Corner, 1, 0.25}},
                      HiddenPartCase{"PartOfAnEdgeHidden", {render::PatchKind::Edge, 2, 0.4}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pemko::test
