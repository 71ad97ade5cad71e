// Pose conventions of the renderer: corner order, axes, the builders' rotations and the random
// placements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>

#include "render/camera.h"
#include "render/pose.h"
#include "render/projection.h"
#include "render/random_pose.h"

namespace pemko::render {
namespace {

// Checks the geometry the renderer places markers with. Poses come from FacingPose or from
// MakePose with a layout, are projected through the shared camera, and are compared with squares
// worked out by hand, with OpenCV's own projection, or by the depths of model points. The later
// tests draw poses and scenes from seeded generators and check that sides, tilts, frame borders
// and spacing hold, and that impossible requests come back empty.
const Camera kCamera{640, 480, 0.86};

// Distance along the camera's viewing axis, so a larger value means farther away. The tilt tests
// use it to tell which edge recedes.
double Depth(const Pose& pose, const cv::Point3d& model) {
  return Projector(kCamera, pose).ToCamera(model).z;
}

TEST(RenderCamera, MatrixIsTheLibrarysModel) {
  const cv::Matx33d k = kCamera.Matrix();
  // The focal length is narrowed to float and widened again: 0.86 * 640 = 550.4 becomes about
  // 550.400024. The same casts are needed here for an exact comparison.
  EXPECT_EQ(k(0, 0), static_cast<double>(static_cast<float>(0.86 * 640)));
  EXPECT_EQ(k(1, 1), k(0, 0));
  EXPECT_EQ(k(0, 2), 320.0);
  EXPECT_EQ(k(1, 2), 240.0);
  EXPECT_EQ(k(0, 1), 0.0);
  EXPECT_EQ(k(2, 2), 1.0);
}

TEST(RenderPose, FacingUprightMarkerIsAnAxisAlignedSquareInLibraryCornerOrder) {
  const cv::Point2d centre(301.3, 207.8);
  const double side = 87.5;
  const std::array<cv::Point2d, 4> c = ProjectCorners(kCamera, FacingPose(kCamera, centre, side));
  // With h = 43.75, corner 0 is expected at (301.3 + 43.75, 207.8 - 43.75) = (345.05, 164.05).
  const double h = side / 2;
  // 0 top-right, 1 bottom-right, 2 bottom-left, 3 top-left of the upright code.
  const std::array<cv::Point2d, 4> expected = {centre + cv::Point2d(h, -h),
                                               centre + cv::Point2d(h, h),
                                               centre + cv::Point2d(-h, h),
                                               centre + cv::Point2d(-h, -h)};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(c[k].x, expected[k].x, 1e-9);
    EXPECT_NEAR(c[k].y, expected[k].y, 1e-9);
  }
  EXPECT_NEAR(SidePixels(c), side, 1e-9);
}

TEST(RenderPose, ModelZAxisPointsTowardsTheViewer) {
  const Pose pose = FacingPose(kCamera, {320, 240}, 100);
  // The first point lies one marker side off the marker's plane along its z axis; a smaller depth
  // means that axis comes towards the camera.
  EXPECT_LT(Depth(pose, {0, 0, kMarkerSide}), Depth(pose, {0, 0, 0}));
}

TEST(RenderPose, CornersAgreeWithOpenCvProjection) {
  // A fixed seed, so a failing index can be run again with the same pose.
  Random random(7);
  const std::array<cv::Point3d, 4> model = ModelCorners();
  const std::vector<cv::Point3d> objects(model.begin(), model.end());
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    PoseLayout layout;
    // Braces evaluate their elements from left to right, so x is drawn before y whatever the
    // compiler.
    layout.centre = {random.Uniform(100, 540), random.Uniform(100, 380)};
    layout.side = random.Uniform(30, 200);
    layout.tiltBack = random.Uniform(-50, 50);
    layout.tiltSide = random.Uniform(-50, 50);
    layout.roll = random.Uniform(-180, 180);
    const Pose pose = MakePose(kCamera, layout);
    std::vector<cv::Point2d> projected;
    // noArray means no lens distortion, in line with kCamera, which is built without coefficients.
    cv::projectPoints(objects, pose.rvec, pose.tvec, kCamera.Matrix(), cv::noArray(), projected);
    const std::array<cv::Point2d, 4> corners = ProjectCorners(kCamera, pose);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(corners[k].x, projected[k].x, 1e-9);
      EXPECT_NEAR(corners[k].y, projected[k].y, 1e-9);
    }
    // The builders turn the marker about its centre, which stays where it was asked for.
    const cv::Point2d centre = Projector(kCamera, pose).Project({0, 0, 0});
    EXPECT_NEAR(centre.x, layout.centre.x, 1e-9);
    EXPECT_NEAR(centre.y, layout.centre.y, 1e-9);
  }
}

TEST(RenderPose, TiltBackTakesTheTopEdgeAwayAndTurnsTheZAxisUpTheImage) {
  PoseLayout layout;
  layout.centre = {320, 240};
  layout.tiltBack = 35;
  const Pose pose = MakePose(kCamera, layout);
  const std::array<cv::Point3d, 4> m = ModelCorners();
  // Corners 3 and 0 are the top edge of the upright code.
  EXPECT_GT(Depth(pose, m[0]), Depth(pose, m[1]) + 1);
  // The gap in depth between the two edges is kMarkerSide * sin 35, about 0.57 of the side, so the
  // margin of 1 rules out rounding noise.
  EXPECT_GT(Depth(pose, m[3]), Depth(pose, m[2]) + 1);
  const Projector projector(kCamera, pose);
  // Image y grows downwards, so the tip of the z axis must have the smaller y to point up the
  // image.
  EXPECT_LT(projector.Project({0, 0, kMarkerSide}).y, projector.Project({0, 0, 0}).y - 10);
  EXPECT_NEAR(TiltDegrees(pose), 35, 1e-9);
  // The top edge recedes, so it looks shorter than the bottom edge.
  const std::array<cv::Point2d, 4> c = ProjectCorners(kCamera, pose);
  EXPECT_LT(cv::norm(c[0] - c[3]), cv::norm(c[1] - c[2]));
}

TEST(RenderPose, TiltSideTakesTheRightEdgeAway) {
  PoseLayout layout;
  layout.centre = {320, 240};
  layout.tiltSide = 25;
  const Pose pose = MakePose(kCamera, layout);
  const std::array<cv::Point3d, 4> m = ModelCorners();
  // Corners 0 and 1 are the right edge of the upright code.
  EXPECT_GT(Depth(pose, m[0]), Depth(pose, m[3]) + 1);
  // Corner 1 against corner 2 is the lower pair; together with the upper pair it shows that the
  // whole right edge recedes, not one corner.
  EXPECT_GT(Depth(pose, m[1]), Depth(pose, m[2]) + 1);
  EXPECT_NEAR(TiltDegrees(pose), 25, 1e-9);
}

TEST(RenderPose, CombinedTiltsGiveTheAngleOfTheNormal) {
  PoseLayout layout;
  layout.centre = {320, 240};
  layout.tiltBack = 30;
  layout.tiltSide = 40;
  layout.roll = 77;
  // Two tilts about perpendicular axes multiply their cosines: 0.8660 * 0.7660 = 0.6634, whose arc
  // cosine is about 48.44 degrees. The roll is not in the formula, because turning the marker in
  // its own plane leaves its normal where it was.
  const double expected =
      std::acos(std::cos(30 * CV_PI / 180) * std::cos(40 * CV_PI / 180)) * 180 / CV_PI;
  EXPECT_NEAR(TiltDegrees(MakePose(kCamera, layout)), expected, 1e-9);
}

class RollTest : public ::testing::TestWithParam<double> {};

TEST_P(RollTest, TurnsTheFacingMarkerClockwiseOnTheImage) {
  const double roll = GetParam();
  const cv::Point2d centre(330.25, 250.75);
  PoseLayout layout;
  layout.centre = centre;
  layout.side = 120;
  layout.roll = roll;
  const std::array<cv::Point2d, 4> turned = ProjectCorners(kCamera, MakePose(kCamera, layout));
  // The same marker without roll; its corners are turned by hand below to give the expected ones.
  const std::array<cv::Point2d, 4> upright =
      ProjectCorners(kCamera, FacingPose(kCamera, centre, 120));
  // With y pointing down, (x, y) -> (x cos a - y sin a, x sin a + y cos a) turns clockwise.
  const double a = roll * CV_PI / 180;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    // The turn is about the centre, so only the offset is rotated. At roll 90 corner 0 goes from
    // (60, -60) to (60, 60), from top-right to bottom-right.
    const cv::Point2d d = upright[k] - centre;
    EXPECT_NEAR(turned[k].x, centre.x + d.x * std::cos(a) - d.y * std::sin(a), 1e-9);
    EXPECT_NEAR(turned[k].y, centre.y + d.x * std::sin(a) + d.y * std::cos(a), 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Angles, RollTest, ::testing::Values(0.0, 90.0, 180.0, 270.0, -90.0, 33.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           const int degrees = static_cast<int>(info.param);
                           // A test name may not hold a minus sign, so -90 becomes minus90. The
                           // angle is cut to a whole number, so two angles that differ only in
                           // their fraction would get the same name.
                           return (degrees < 0 ? "minus" : "") + std::to_string(std::abs(degrees));
                         });

TEST(RenderPose, QuarterTurnMovesCornerZeroToTheBottomRight) {
  PoseLayout layout;
  layout.centre = {320, 240};
  layout.roll = 90;
  const std::array<cv::Point2d, 4> c = ProjectCorners(kCamera, MakePose(kCamera, layout));
  EXPECT_GT(c[0].x, 320);
  EXPECT_GT(c[0].y, 240);
}

TEST(RenderPose, PoseRoundTripsThroughItsRotation) {
  PoseLayout layout;
  layout.centre = {200, 300};
  layout.tiltBack = 20;
  layout.roll = 180;  // a half turn of the facing rotation: Rodrigues' singular case
  const Pose pose = MakePose(kCamera, layout);
  // From rotation vector to matrix and back. The result is compared by its projected corners, not
  // by rvec, because at a half turn a rotation vector and its negative describe the same rotation.
  const Pose again = PoseFrom(RotationOf(pose), pose.tvec);
  const std::array<cv::Point2d, 4> a = ProjectCorners(kCamera, pose);
  const std::array<cv::Point2d, 4> b = ProjectCorners(kCamera, again);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(cv::norm(a[k] - b[k]), 0, 1e-9);
  // Here the vector itself is compared, so the facing pose must be a half turn about +y, and the
  // equivalent vector with -pi would fail.
  EXPECT_NEAR(cv::norm(FacingPose(kCamera, {320, 240}, 100).rvec - cv::Vec3d(0, CV_PI, 0)), 0,
              1e-9);
}

struct BoundsCase {
  std::string name;
  PoseBounds bounds;
};

void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

class RandomPoseTest : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(RandomPoseTest, StaysWithinItsBoundsAndInsideTheFrame) {
  const PoseBounds& bounds = GetParam().bounds;
  // One generator runs through the 200 draws, so each iteration tests a new pose from a repeatable
  // series.
  Random random(11);
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    const std::optional<Pose> pose = RandomPose(kCamera, bounds, random);
    ASSERT_TRUE(pose.has_value());
    // Facing the camera at depth z the square spans 5 f / z pixels.
    const double side = kMarkerSide * kCamera.Focal() / pose->tvec[2];
    EXPECT_GE(side, bounds.minSide - 1e-9);
    EXPECT_LE(side, bounds.maxSide + 1e-9);
    EXPECT_GE(TiltDegrees(*pose), bounds.minTilt - 1e-6);
    EXPECT_LE(TiltDegrees(*pose), bounds.maxTilt + 1e-6);
    for (const cv::Point2d& p : PrintedCorners(kCamera, *pose, bounds.marginCells)) {
      // Pixel centres lie on whole numbers, so the image runs from -0.5 to width - 0.5. At 640
      // pixels with a border of 10 the corners may lie from 9.5 to 629.5.
      EXPECT_GE(p.x, bounds.border - 0.5);
      EXPECT_LE(p.x, kCamera.width - 0.5 - bounds.border);
      EXPECT_GE(p.y, bounds.border - 0.5);
      EXPECT_LE(p.y, kCamera.height - 0.5 - bounds.border);
    }
  }
}

// The border is not a parameter and keeps the default of PoseBounds.
PoseBounds Bounds(double minSide, double maxSide, double minTilt, double maxTilt, int margin) {
  PoseBounds b;
  b.minSide = minSide;
  b.maxSide = maxSide;
  b.minTilt = minTilt;
  b.maxTilt = maxTilt;
  b.marginCells = margin;
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, RandomPoseTest,
    ::testing::Values(BoundsCase{"Defaults", PoseBounds{}},
                      BoundsCase{"SmallFacing", Bounds(20, 30, 0, 0, 2)},
                      BoundsCase{"SteepTilts", Bounds(60, 120, 40, 60, 2)},
                      BoundsCase{"LargeWideMargin", Bounds(200, 260, 0, 30, 4)}),
    [](const ::testing::TestParamInfo<BoundsCase>& info) { return info.param.name; });

TEST(RandomPose, SameSeedSamePoseOtherSeedOtherPose) {
  // a and b share a seed but are separate generators; each is used for one draw, so both are read
  // from the start of their series.
  Random a(5), b(5), c(6);
  const Pose pa = *RandomPose(kCamera, {}, a);
  const Pose pb = *RandomPose(kCamera, {}, b);
  const Pose pc = *RandomPose(kCamera, {}, c);
  EXPECT_EQ(pa.rvec, pb.rvec);
  EXPECT_EQ(pa.tvec, pb.tvec);
  EXPECT_NE(pa.tvec, pc.tvec);
}

TEST(RandomPose, MarkerLargerThanTheFrameHasNoPlace) {
  Random random(1);
  // Even the smallest side allowed, 500 pixels, is more than the frame's height of 480, and
  // rolling a square never makes it lower than its side.
  EXPECT_FALSE(RandomPose(kCamera, Bounds(500, 600, 0, 0, 2), random).has_value());
}

TEST(RandomScene, PlacesEveryIdWithoutOverlap) {
  Random random(3);
  // Deliberately unsorted, so the check on ids below also shows that the scene keeps the order
  // asked for.
  const std::vector<int> ids = {4, 0, 7, 2, 5};
  const std::optional<Scene> scene = RandomScene(kCamera, ids, Bounds(50, 90, 0, 30, 2), random);
  ASSERT_TRUE(scene.has_value());
  ASSERT_EQ(scene->markers.size(), ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(scene->markers[i].id, ids[i]);
    // The margin of 2 repeats the one passed to Bounds above; the two must change together.
    const cv::Rect2d a = BoundingBox(PrintedCorners(kCamera, scene->markers[i].pose, 2));
    for (size_t j = i + 1; j < ids.size(); ++j) {
      const cv::Rect2d b = BoundingBox(PrintedCorners(kCamera, scene->markers[j].pose, 2));
      // Intersecting rectangles that do not meet gives an empty one with area 0. The boxes are
      // upright, so this is stricter than asking that the turned squares stay apart.
      EXPECT_EQ((a & b).area(), 0) << i << " and " << j;
    }
  }
}

TEST(RandomScene, TooManyLargeMarkersDoNotFit) {
  Random random(3);
  // Eight facing squares of at least 200 pixels need 8 * 40000 = 320000 pixels, more than the 640
  // * 480 = 307200 of the frame, so no seed can make them fit.
  EXPECT_FALSE(
      RandomScene(kCamera, {0, 1, 2, 3, 4, 5, 6, 7}, Bounds(200, 220, 0, 0, 2), random));
}

}  // namespace
}  // namespace pemko::render
