#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "pemko.h"
#include "render/camera.h"
#include "render/pose.h"
#include "support/marker_scene.h"
#include "support/quad_threshold_guard.h"

namespace pemko {
namespace {

using Points = std::array<CvPoint2D32f, 4>;

// A complete quad: its quality does not read the (absent) contour.
Quad MakeQuad(const Points& points) {
  Corner corners[4];
  for (int k = 0; k < 4; ++k) corners[k] = Corner(points[k], 0, EDGE_COMPLETE, -1);
  return Quad(nullptr, corners);
}

// Marker corners k listed from corner `first` onwards.
Points StartingAt(const Points& points, int first) {
  Points shifted;
  for (int k = 0; k < 4; ++k) shifted[k] = points[(first + k) % 4];
  return shifted;
}

// Everything TryUpdateState may change, to compare before and after.
struct Snapshot {
  int id;
  int state;
  double relativeDist;
  Points corners;
  cv::Vec3d rotation;
  cv::Vec3d translation;

  explicit Snapshot(const Marker& m)
      : id(m.id),
        state(m.state),
        relativeDist(m.relativeDist),
        rotation(test::RotationOfVector(m.rotationVector)),
        translation(test::TranslationOf(m.translationVector)) {
    for (int k = 0; k < 4; ++k) corners[k] = m.corners[k];
  }
};

void ExpectSameCorners(const Points& a, const Points& b) {
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(a[k].x, b[k].x) << "corner " << k;
    EXPECT_EQ(a[k].y, b[k].y) << "corner " << k;
  }
}

void ExpectSamePose(const Snapshot& a, const Snapshot& b) {
  EXPECT_EQ(a.rotation, b.rotation);
  EXPECT_EQ(a.translation, b.translation);
}

class TrackingTest : public test::QuadThresholdGuard {
 protected:
  void SetUp() override {
    test::QuadThresholdGuard::SetUp();
    // The thresholds a fresh process has: every quad below passes them with room to spare.
    Quad::minQuadArea = 1000.0;
    Quad::minQuadEdgeLength = 35.0;
  }

  Marker MakeMarker() const {
    return Marker(4, test::ProjectCorners(camera_, truth_).data(), &camera_.matrix,
                  &camera_.distortion);
  }

  bool Offer(Marker& marker, const Quad& quad, double keep, double update,
             PoseSelection selection = POSE_BEST_FIT) const {
    return marker.TryUpdateState(quad, keep, update, &camera_.matrix, &camera_.distortion,
                                 selection);
  }

  // The marker's distance to `quad`, as the marker measures it.
  double DistanceTo(const Marker& marker, const Quad& quad) const {
    Marker probe(marker);
    EXPECT_TRUE(Offer(probe, quad, std::numeric_limits<double>::infinity(), 0.0));
    return probe.relativeDist;
  }

  // The same marker seen after moving by `shift` (model units, camera frame).
  Points MovedCorners(const cv::Vec3d& shift) const {
    return test::ProjectCorners(camera_, {truth_.rotation, truth_.translation + shift});
  }

  test::TestCamera camera_;
  test::TestPose truth_ = test::TableTopPose();
};

TEST_F(TrackingTest, QuadWithTheMarkersCornersFromCorner2IsKeptUnchanged) {
  Marker marker = MakeMarker();
  const Snapshot before(marker);
  const Quad quad = MakeQuad(StartingAt(before.corners, 2));
  ASSERT_TRUE(quad.GetQuality()->isValid);

  EXPECT_TRUE(Offer(marker, quad, 0.03, 0.2));
  const Snapshot after(marker);
  EXPECT_EQ(after.state, 1);
  EXPECT_EQ(after.relativeDist, 0.0);
  EXPECT_EQ(after.id, before.id);
  ExpectSameCorners(after.corners, before.corners);
  ExpectSamePose(after, before);
}

TEST_F(TrackingTest, MovedMarkerTakesTheQuadsCornersAndItsPose) {
  Marker marker = MakeMarker();
  const Snapshot before(marker);
  const cv::Vec3d shift(0.3, 0.1, 0.2);
  const Points moved = MovedCorners(shift);
  const Quad quad = MakeQuad(StartingAt(moved, 1));
  ASSERT_TRUE(quad.GetQuality()->isValid);
  const double distance = DistanceTo(marker, quad);
  ASSERT_GT(distance, 0.03);
  ASSERT_LT(distance, 0.2);

  EXPECT_TRUE(Offer(marker, quad, 0.03, 0.2));
  const Snapshot after(marker);
  EXPECT_EQ(after.state, 2);
  EXPECT_EQ(after.relativeDist, distance);
  EXPECT_EQ(after.id, before.id);
  ExpectSameCorners(after.corners, moved);

  cv::Matx33d trueRotation;
  cv::Rodrigues(truth_.rotation, trueRotation);
  EXPECT_LT(test::RotationAngleBetween(trueRotation, test::RotationOf(marker.rotationVector)), 0.5);
  const cv::Vec3d trueTranslation = truth_.translation + shift;
  EXPECT_LT(cv::norm(after.translation - trueTranslation), 0.01 * cv::norm(trueTranslation));
}

// Far away and tilted, a marker has two poses that explain its corners almost equally well.
// Starting from the mirrored one, the update of the upright-jitter rule stays with it: the old
// pose is the solver's guess.
TEST_F(TrackingTest, UpdateStartsFromThePreviousPose) {
  truth_ = {test::TableTopPose().rotation, {1.0, -2.0, 60.0}};
  Quad::minQuadArea = 100.0;  // the marker is small at this distance
  Quad::minQuadEdgeLength = 10.0;
  Marker marker = MakeMarker();
  const Points moved = MovedCorners({0.4, 0.3, 0});
  const Quad quad = MakeQuad(moved);
  ASSERT_TRUE(quad.GetQuality()->isValid);

  std::vector<cv::Point2f> imagePoints;
  for (const CvPoint2D32f& p : moved) imagePoints.emplace_back(p.x, p.y);
  std::vector<cv::Mat> rotations, translations;
  cv::solvePnPGeneric(test::ModelCorners(), imagePoints, camera_.Matrix(), camera_.Distortion(),
                      rotations, translations, false, cv::SOLVEPNP_IPPE);
  ASSERT_EQ(rotations.size(), 2u);
  cv::Mat guessRotation, guessTranslation;
  rotations[1].convertTo(guessRotation, CV_32F);
  translations[1].convertTo(guessTranslation, CV_32F);
  test::SetPose(marker, cv::Vec3f(guessRotation), cv::Vec3f(guessTranslation));

  cv::Mat expectedRotation = guessRotation.clone();
  cv::Mat expectedTranslation = guessTranslation.clone();
  cv::solvePnP(test::ModelCorners(), imagePoints, camera_.Matrix(), camera_.Distortion(),
               expectedRotation, expectedTranslation, true, cv::SOLVEPNP_ITERATIVE);
  cv::Mat unguidedRotation(3, 1, CV_32F), unguidedTranslation(3, 1, CV_32F);
  cv::solvePnP(test::ModelCorners(), imagePoints, camera_.Matrix(), camera_.Distortion(),
               unguidedRotation, unguidedTranslation, false, cv::SOLVEPNP_ITERATIVE);
  ASSERT_GT(cv::norm(expectedRotation - unguidedRotation), 0.05)
      << "the scene must let the guess decide between the two poses";

  ASSERT_TRUE(Offer(marker, quad, 0.0, 1.0, POSE_UPRIGHT_JITTER));
  EXPECT_EQ(marker.state, 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(CV_MAT_ELEM(*marker.rotationVector, float, i, 0),
                    expectedRotation.at<float>(i));
    EXPECT_FLOAT_EQ(CV_MAT_ELEM(*marker.translationVector, float, i, 0),
                    expectedTranslation.at<float>(i));
  }
}

// A marker turning from face-on to leaning forward: `side` pixels across, were it facing the
// camera, turned by `tilt` degrees about the image's horizontal axis (top edge towards the
// camera).
struct Turn {
  cv::Point2d centre;
  double side;
  double startTilt;
  double endTilt;

  test::TestPose At(double tilt) const {
    const render::Camera camera{test::TestCamera::kWidth, test::TestCamera::kHeight, 0.86};
    const render::Pose pose = render::PlacePose(
        camera, centre, side, render::TiltRotation(0, tilt) * render::FacingRotation(15));
    return {pose.rvec, pose.tvec};
  }
};

double DegreesOff(const cv::Vec3d& rotation, const test::TestPose& truth) {
  cv::Matx33d found;
  cv::Matx33d trueRotation;
  cv::Rodrigues(rotation, found);
  cv::Rodrigues(truth.rotation, trueRotation);
  return test::RotationAngleBetween(trueRotation, found);
}

struct TurnCase {
  std::string name;
  Turn turn;
  PoseSelection selection;
  bool endsMirrored;
};

class TurnThroughFaceOnTest : public TrackingTest,
                              public ::testing::WithParamInterface<TurnCase> {};

// Near face-on a small marker's two poses fit its corners alike, and it may start on the mirrored
// one. Steered by its previous pose, the update stays in that minimum as the marker turns away;
// the best fit takes the other side once that fits the corners clearly better, and not before.
TEST_P(TurnThroughFaceOnTest, UpdatedPoseLeavesTheMirroredSideOnlyForAClearlyBetterFit) {
  const Turn& turn = GetParam().turn;
  Quad::minQuadArea = 10.0;  // the markers are small
  Quad::minQuadEdgeLength = 5.0;
  truth_ = turn.At(turn.startTilt);
  Marker marker = MakeMarker();
  // The marker's pose, or the other one it reports, whichever is the mirrored one.
  if (DegreesOff(test::RotationOfVector(marker.rotationVector), truth_) < 10.0) {
    test::SetPose(marker, cv::Vec3f(marker.alternativeRotation),
                  cv::Vec3f(marker.alternativeTranslation));
  }
  ASSERT_GT(DegreesOff(test::RotationOfVector(marker.rotationVector), truth_), 10.0)
      << "the start must have a mirrored pose";

  for (double tilt = turn.startTilt + 2; tilt <= turn.endTilt; tilt += 2) {
    ASSERT_TRUE(Offer(marker, MakeQuad(test::ProjectCorners(camera_, turn.At(tilt))), 0.0, 10.0,
                      GetParam().selection));
    ASSERT_EQ(marker.state, 2);
  }
  const double off = DegreesOff(test::RotationOfVector(marker.rotationVector),
                                turn.At(turn.endTilt));
  if (GetParam().endsMirrored) {
    EXPECT_GT(off, 10.0);
  } else {
    EXPECT_LT(off, 0.1);
  }
}

const Turn kSmallTurn{{200, 330}, 40, 4, 30};
// So far away that the two fits stay within a tenth of a pixel.
const Turn kTinyTurn{{320, 240}, 12, 8, 10};

INSTANTIATE_TEST_SUITE_P(
    Selections, TurnThroughFaceOnTest,
    ::testing::Values(TurnCase{"BestFitTurnsWithTheMarker", kSmallTurn, POSE_BEST_FIT, false},
                      TurnCase{"UprightJitterStaysMirrored", kSmallTurn, POSE_UPRIGHT_JITTER, true},
                      TurnCase{"BestFitKeepsItsSideOnNearlyEqualFits", kTinyTurn, POSE_BEST_FIT,
                               true}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

enum class Outcome { kKept, kUpdated, kRejected };

struct ThresholdCase {
  std::string name;
  double keepFactor;    // keepThreshold = keepFactor x the marker's distance to the quad
  double updateFactor;  // updateThreshold likewise
  Outcome outcome;
};

void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }

class ThresholdTest : public TrackingTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(ThresholdTest, DecidesByStrictComparisons) {
  Marker marker = MakeMarker();
  const Snapshot before(marker);
  const Points moved = MovedCorners({0.3, 0.1, 0.2});
  const Quad quad = MakeQuad(StartingAt(moved, 3));
  const double distance = DistanceTo(marker, quad);
  ASSERT_GT(distance, 0.0);

  const bool accepted =
      Offer(marker, quad, GetParam().keepFactor * distance, GetParam().updateFactor * distance);
  const Snapshot after(marker);
  EXPECT_EQ(after.id, before.id);
  switch (GetParam().outcome) {
    case Outcome::kKept:
      EXPECT_TRUE(accepted);
      EXPECT_EQ(after.state, 1);
      EXPECT_EQ(after.relativeDist, distance);
      ExpectSameCorners(after.corners, before.corners);
      ExpectSamePose(after, before);
      break;
    case Outcome::kUpdated:
      EXPECT_TRUE(accepted);
      EXPECT_EQ(after.state, 2);
      EXPECT_EQ(after.relativeDist, distance);
      ExpectSameCorners(after.corners, moved);
      EXPECT_NE(after.translation, before.translation);
      break;
    case Outcome::kRejected:
      EXPECT_FALSE(accepted);
      EXPECT_EQ(after.state, 0);
      EXPECT_EQ(after.relativeDist, 0.0);
      ExpectSameCorners(after.corners, before.corners);
      ExpectSamePose(after, before);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, ThresholdTest,
    ::testing::Values(ThresholdCase{"BelowKeep", 1.5, 3, Outcome::kKept},
                      ThresholdCase{"AtKeep", 1, 3, Outcome::kUpdated},
                      ThresholdCase{"BetweenThresholds", 0.5, 3, Outcome::kUpdated},
                      ThresholdCase{"AtUpdate", 0.5, 1, Outcome::kRejected},
                      ThresholdCase{"BeyondUpdate", 0.25, 0.5, Outcome::kRejected},
                      ThresholdCase{"KeepAboveUpdateBelowBoth", 3, 1.5, Outcome::kKept},
                      ThresholdCase{"KeepAboveUpdateBetween", 1.5, 0.5, Outcome::kKept},
                      ThresholdCase{"KeepAboveUpdateBeyondBoth", 0.75, 0.5, Outcome::kRejected},
                      ThresholdCase{"EqualThresholdsAtDistance", 1, 1, Outcome::kRejected}),
    [](const ::testing::TestParamInfo<ThresholdCase>& info) { return info.param.name; });

TEST_F(TrackingTest, DistanceIsTheCornerSumOverTheSupportedPerimeter) {
  Marker marker = MakeMarker();
  const Points corners = Snapshot(marker).corners;
  Points moved = corners;
  moved[0].x += 3;
  moved[1].y += 4;
  moved[2].x -= 6;
  moved[2].y += 8;
  const Quad quad = MakeQuad(StartingAt(moved, 2));
  EXPECT_NEAR(DistanceTo(marker, quad), 17.0 / quad.GetQuality()->supportedPerimeter, 1e-9);
}

// A quad whose invalid quality has no supported perimeter, at the marker's own corners: the
// distance is 0 / 0.
TEST_F(TrackingTest, DistanceThatIsNotANumberIsRefused) {
  Marker marker = MakeMarker();
  const Snapshot before(marker);
  Quad::minQuadArea = 1e12;
  const Quad quad = MakeQuad(before.corners);
  ASSERT_FALSE(quad.GetQuality()->isValid);

  EXPECT_FALSE(Offer(marker, quad, 1.0, 2.0));
  const Snapshot after(marker);
  EXPECT_EQ(after.state, 0);
  EXPECT_EQ(after.relativeDist, 0.0);
  ExpectSameCorners(after.corners, before.corners);
  ExpectSamePose(after, before);
}

// Corners so far out that no correspondence sums to less than 1e10: no shift is found, and the
// distance (1e10 over a perimeter of 4e10) is below the update threshold, yet nothing is updated.
TEST_F(TrackingTest, QuadWithoutAnyCorrespondenceIsNeverAnUpdate) {
  Marker marker = MakeMarker();
  const Snapshot before(marker);
  const float far = 1e10f;
  const Quad quad = MakeQuad({{{far, far}, {2 * far, far}, {2 * far, 2 * far}, {far, 2 * far}}});
  ASSERT_TRUE(quad.GetQuality()->isValid);

  EXPECT_FALSE(Offer(marker, quad, 0.1, 0.5));
  EXPECT_EQ(marker.state, 0);
  ExpectSameCorners(Snapshot(marker).corners, before.corners);
  ExpectSamePose(Snapshot(marker), before);
}

// A kept marker keeps its corners, so a slow drift is measured from where it was last placed and
// grows until the marker is updated.
TEST_F(TrackingTest, SlowDriftAccumulatesUntilTheMarkerIsUpdated) {
  Marker marker = MakeMarker();
  const Points original = Snapshot(marker).corners;
  std::vector<int> states;
  for (int step = 1; step <= 6; ++step) {
    Points drifted = original;
    for (CvPoint2D32f& p : drifted) p.x += 1.5f * step;
    ASSERT_TRUE(Offer(marker, MakeQuad(drifted), 0.03, 0.2));
    states.push_back(marker.state);
  }
  EXPECT_EQ(states, (std::vector<int>{1, 1, 2, 1, 1, 2}));
}

}  // namespace
}  // namespace pemko
