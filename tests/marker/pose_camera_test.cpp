// The pose solves' own projection and upright test against cv::projectPoints, over poses and
// over cameras with and without lens distortion of every coefficient count OpenCV takes.
#include "marker/pose_camera.h"

#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "marker/model_points.h"
#include "marker/pose.h"
#include "render/camera.h"
#include "render/pose.h"

namespace pemko {
namespace {

// Poses are placed with this camera as it is, while the fixture alters its matrix afterwards. The
// marker therefore lands slightly off the pixel a case asks for, but the tested code and OpenCV
// are both given the altered matrix, so the comparison holds.
const render::Camera kCamera{1280, 720, 0.86};

struct PoseCase {
  std::string name;
  render::Pose pose;
};

// Facing, leaning back, forward and sideways, small and far, large and near, off-centre.
std::vector<PoseCase> PoseCases() {
  using render::FacingRotation;
  using render::PlacePose;
  using render::TiltRotation;
  return {
      {"Facing", PlacePose(kCamera, {640, 360}, 200, FacingRotation(0))},
      {"FacingTurned", PlacePose(kCamera, {300, 500}, 120, FacingRotation(137))},
      {"LeaningBack",
       PlacePose(kCamera, {640, 400}, 150, TiltRotation(0, 50) * FacingRotation(20))},
      {"LeaningForward",
       PlacePose(kCamera, {500, 300}, 150, TiltRotation(180, 40) * FacingRotation(-70))},
      {"Sideways", PlacePose(kCamera, {900, 200}, 180, TiltRotation(90, 65) * FacingRotation(5))},
      {"SmallAndFar", PlacePose(kCamera, {1200, 680}, 20, TiltRotation(30, 25))},
      {"LargeAndNear", PlacePose(kCamera, {640, 360}, 700, TiltRotation(250, 35))},
  };
}

struct DistortionCase {
  std::string name;
  std::vector<float> coefficients;  // empty: no matrix at all
  bool distorted;
};

// For each count: all zero, the usual terms, and only the last coefficient set (a camera whose
// distortion lies in its last terms alone is still distorted).
std::vector<DistortionCase> DistortionCases() {
  // Fourteen terms for the largest count, none of them zero, so that each LastOnly case really
  // distorts: count 5 gives 0, 0, 0, 0, -0.015.
  const std::vector<float> terms = {-0.21f, 0.07f,  0.0012f, -0.0008f, -0.015f, 0.004f, 0.002f,
                                    0.001f, 0.003f, -0.002f, 0.0015f,  0.001f,  0.02f,  -0.015f};
  std::vector<DistortionCase> cases = {{"None", {}, false}};
  for (const int count : {4, 5, 8, 12, 14}) {
    const std::string n = std::to_string(count);
    std::vector<float> lastOnly(count, 0.0f);
    lastOnly.back() = terms[count - 1];
    cases.push_back({"Zero" + n, std::vector<float>(count, 0.0f), false});
    cases.push_back({"Lens" + n, {terms.begin(), terms.begin() + count}, true});
    cases.push_back({"LastOnly" + n, lastOnly, true});
  }
  return cases;
}

// GoogleTest finds these by argument type and prints the case's name on a failure in place of its
// raw bytes.
void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const DistortionCase& c, std::ostream* os) { *os << c.name; }

using ProjectionCase = std::tuple<PoseCase, DistortionCase, int>;  // camera matrix depth

// Holds one camera in two forms over the same memory: cv::Mat for cv::projectPoints and CvMat
// headers for PoseCamera.
class PoseCameraTest : public ::testing::TestWithParam<ProjectionCase> {
 protected:
  void SetUp() override {
    const auto& [poseCase, distortionCase, depth] = GetParam();
    pose_ = poseCase.pose;
    // Pixels a little taller than wide and the principal point off the centre, so that each of
    // the four intrinsics shows.
    cv::Matx33d k = kCamera.Matrix();
    k(1, 1) *= 1.02;
    k(1, 2) += 7.5;
    cv::Mat(k).convertTo(matrix_, depth);
    // The header points into matrix_ without copying it, so it has to be made after convertTo has
    // allocated the data, and matrix_ must not be reallocated afterwards.
    matrixHeader_ = cvMat(matrix_);
    if (!distortionCase.coefficients.empty()) {
      // A vector becomes a column, which t() turns into one row. The coefficients stay single
      // precision even where the camera matrix is double.
      distortion_ = cv::Mat(distortionCase.coefficients, true).t();
      distortionHeader_ = cvMat(distortion_);
    }
  }

  // Without coefficients SetUp leaves distortionHeader_ unfilled, so a null pointer is handed over
  // instead.
  const CvMat* Distortion() const { return distortion_.empty() ? nullptr : &distortionHeader_; }

  std::vector<cv::Point2f> OpenCvProjection(const std::vector<cv::Point3f>& points) const {
    std::vector<cv::Point2f> image;
    cv::projectPoints(points, pose_.rvec, pose_.tvec, matrix_, distortion_, image);
    return image;
  }

  render::Pose pose_;
  cv::Mat matrix_;
  cv::Mat distortion_;
  CvMat matrixHeader_;
  CvMat distortionHeader_;
};

TEST_P(PoseCameraTest, ProjectsAsOpenCvDoes) {
  const PoseCamera camera(&matrixHeader_, Distortion());
  const std::vector<cv::Point3f> points(markerSquareCorners, markerSquareCorners + 4);
  // Points at height 5 as well as 0, so that the third column of the rotation takes part too.
  const std::vector<cv::Point3f> overlay = {{0, 0, 0}, {5, 0, 0},        {0, 5, 0},
                                            {0, 0, 5}, {-2.5f, 2.5f, 5}, {2.5f, -2.5f, 5}};
  for (const std::vector<cv::Point3f>& model : {points, overlay}) {
    const std::vector<cv::Point2f> expected = OpenCvProjection(model);
    std::vector<cv::Point2f> projected(model.size());
    ProjectPoints(camera, pose_.rvec, pose_.tvec, model.data(), static_cast<int>(model.size()),
                  projected.data());
    for (size_t i = 0; i < model.size(); ++i) {
      SCOPED_TRACE(i);
      // A few units in the last place of a single-precision pixel coordinate.
      EXPECT_NEAR(projected[i].x, expected[i].x, 2e-4);
      // Single-precision values between 512 and 1024 lie about 6.1e-5 apart, so the tolerance
      // allows some three steps there.
      EXPECT_NEAR(projected[i].y, expected[i].y, 2e-4);
    }
  }
}

TEST_P(PoseCameraTest, UprightTestReadsOpenCvsProjection) {
  const PoseCamera camera(&matrixHeader_, Distortion());
  // The marker's origin and a point 5 units along its z axis. Image y grows downwards, so the
  // marker is upright when the second end has the smaller y; equal heights count as not upright.
  const std::vector<cv::Point2f> ends = OpenCvProjection({{0, 0, 0}, {0, 0, 5}});
  EXPECT_EQ(IsUpright(pose_.rvec, pose_.tvec, camera), ends[0].y > ends[1].y);
}

// Gives names such as Facing_Lens5_Float. The depth suffix keeps the two runs of one pose and lens
// apart, as GoogleTest refuses duplicate names.
std::string CaseName(const ::testing::TestParamInfo<ProjectionCase>& info) {
  const auto& [poseCase, distortionCase, depth] = info.param;
  return poseCase.name + "_" + distortionCase.name + (depth == CV_32F ? "_Float" : "_Double");
}

// 7 poses, 16 lenses (None and three for each of five counts) and 2 depths make 224 runs of each
// test above.
INSTANTIATE_TEST_SUITE_P(Cameras, PoseCameraTest,
                         ::testing::Combine(::testing::ValuesIn(PoseCases()),
                                            ::testing::ValuesIn(DistortionCases()),
                                            ::testing::Values(CV_32F, CV_64F)),
                         CaseName);

TEST(PoseCamera, TellsADistortingLensFromZeros) {
  float k[9] = {1000, 0, 640, 0, 1000, 360, 0, 0, 1};
  const CvMat matrix = cvMat(3, 3, CV_32FC1, k);
  for (const DistortionCase& c : DistortionCases()) {
    SCOPED_TRACE(c.name);
    // cvMat takes a pointer to mutable data and the case is const, hence the copy. Both headers
    // below share it, so row and column hold the same values.
    std::vector<float> coefficients = c.coefficients;
    const CvMat row =
        cvMat(1, static_cast<int>(coefficients.size()), CV_32FC1, coefficients.data());
    const CvMat column =
        cvMat(static_cast<int>(coefficients.size()), 1, CV_32FC1, coefficients.data());
    EXPECT_EQ(PoseCamera(&matrix, coefficients.empty() ? nullptr : &row).distorted, c.distorted);
    EXPECT_EQ(PoseCamera(&matrix, coefficients.empty() ? nullptr : &column).distorted, c.distorted);
  }
}

}  // namespace
}  // namespace pemko
