// The renderer and the library share one model: the marker side, the corner order and the
// camera model. A Marker built from rendered truth corners solves back to the rendered pose.
#include <gtest/gtest.h>

#include <string>

#include <opencv2/calib3d.hpp>

#include "pemko.h"
#include "render/pose.h"
#include "render/projection.h"

namespace pemko::render {
namespace {

TEST(LibraryAgreement, MarkerSideIsTheLibrarysMarkerScale) {
  EXPECT_EQ(kMarkerSide, pemko::Marker::MarkerScale);
}

struct AgreementCase {
  std::string name;
  PoseLayout layout;
};

void PrintTo(const AgreementCase& c, std::ostream* os) { *os << c.name; }

class PoseAgreementTest : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(PoseAgreementTest, MarkerFromTruthCornersHasTheRenderedPose) {
  const Camera camera{1280, 720, 0.86};
  const Pose truth = MakePose(camera, GetParam().layout);
  const std::array<cv::Point2d, 4> corners = ProjectCorners(camera, truth);
  CvPoint2D32f points[4];
  for (int k = 0; k < 4; ++k) {
    points[k] = cvPoint2D32f(corners[k].x, corners[k].y);
  }
  cv::Matx33f k = camera.Matrix();
  CvMat cameraMatrix = cvMat(3, 3, CV_32FC1, k.val);
  float distortion[4] = {0, 0, 0, 0};
  CvMat distortionCoeffs = cvMat(1, 4, CV_32FC1, distortion);
  const pemko::Marker marker(3, points, &cameraMatrix, &distortionCoeffs);

  const cv::Vec3d rvec(cvmGet(marker.rotationVector, 0, 0), cvmGet(marker.rotationVector, 1, 0),
                       cvmGet(marker.rotationVector, 2, 0));
  const cv::Vec3d tvec(cvmGet(marker.translationVector, 0, 0),
                       cvmGet(marker.translationVector, 1, 0),
                       cvmGet(marker.translationVector, 2, 0));
  EXPECT_LT(cv::norm(tvec - truth.tvec), 1e-3 * cv::norm(truth.tvec));
  // The angle of the rotation between the two poses.
  cv::Matx33d solved;
  cv::Rodrigues(rvec, solved);
  cv::Vec3d difference;
  cv::Rodrigues(solved.t() * RotationOf(truth), difference);
  EXPECT_LT(cv::norm(difference) * 180 / CV_PI, 0.2);
}

// Tilted back, so that the library's preferred pose (z axis up the image) is the true one.
INSTANTIATE_TEST_SUITE_P(
    Poses, PoseAgreementTest,
    ::testing::Values(AgreementCase{"OnATable", PoseLayout{{640, 400}, 200, 40, 0, 0}},
                      AgreementCase{"TurnedOnATable", PoseLayout{{500, 300}, 160, 35, 10, 90}},
                      AgreementCase{"HalfTurned", PoseLayout{{800, 450}, 180, 30, -15, 180}},
                      AgreementCase{"OddAngles", PoseLayout{{700, 360}, 150, 45, 20, -61}}),
    [](const ::testing::TestParamInfo<AgreementCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pemko::render
