/*
 * Checks that copies of a Marker are independent of their source. Each test saves the expected
 * values in a MarkerValues, makes a copy or an assignment, and then compares through ExpectHolds.
 * Where there is a separate source, it is changed or destroyed first. The pose vectors are the
 * critical part, because a Marker reaches them through pointers: a shared vector would show as
 * equal addresses, as a changed value or as a read of freed memory.
 */
#include <gtest/gtest.h>

#include <memory>

#include "pemko.h"
#include "support/marker_scene.h"

namespace pemko {
namespace {

struct MarkerValues {
  int id;
  int state;
  double relativeDist;
  CvPoint2D32f corners[4];
  cv::Vec3f rotation;
  cv::Vec3f translation;

  // Rotation and translation are stored by value, so the record stays valid after the marker is
  // gone. An array cannot be initialised from another array in the initialiser list, hence the
  // loop for the corners.
  explicit MarkerValues(const Marker& m)
      : id(m.id),
        state(m.state),
        relativeDist(m.relativeDist),
        rotation(cv::Vec3f(test::RotationOfVector(m.rotationVector))),
        translation(cv::Vec3f(test::TranslationOf(m.translationVector))) {
    for (int k = 0; k < 4; ++k) corners[k] = m.corners[k];
  }
};

// Compares without a tolerance, since copying involves no arithmetic.
void ExpectHolds(const Marker& m, const MarkerValues& v) {
  EXPECT_EQ(m.id, v.id);
  EXPECT_EQ(m.state, v.state);
  EXPECT_EQ(m.relativeDist, v.relativeDist);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(m.corners[k].x, v.corners[k].x);
    EXPECT_EQ(m.corners[k].y, v.corners[k].y);
  }
  EXPECT_EQ(cv::Vec3f(test::RotationOfVector(m.rotationVector)), v.rotation);
  EXPECT_EQ(cv::Vec3f(test::TranslationOf(m.translationVector)), v.translation);
}

class MarkerCopyTest : public ::testing::Test {
 protected:
  // The marker lives on the heap so that a test can end its life with reset() while the copy is
  // still in use.
  std::unique_ptr<Marker> MakeSource() {
    auto marker =
        std::make_unique<Marker>(5, test::ProjectCorners(camera_, test::TableTopPose()).data(),
                                 &camera_.matrix, &camera_.distortion);
    // A new marker has 0 in both fields, so a copy that forgot them would only show with other
    // values.
    marker->state = 2;
    marker->relativeDist = 0.125;
    return marker;
  }

  test::TestCamera camera_;
};

TEST_F(MarkerCopyTest, CopyConstructionOutlivesAndIgnoresItsSource) {
  std::unique_ptr<Marker> source = MakeSource();
  const MarkerValues original(*source);
  const Marker copy(*source);
  EXPECT_NE(copy.rotationVector, source->rotationVector);
  EXPECT_NE(copy.translationVector, source->translationVector);

  // The source is changed first, while it is alive, which reveals shared storage; destroying it
  // afterwards reveals a copy that relies on memory the source released.
  test::SetPose(*source, {1, 1, 1}, {9, 9, 9});
  source->corners[0] = cvPoint2D32f(-1, -1);
  ExpectHolds(copy, original);
  source.reset();
  ExpectHolds(copy, original);
}

TEST_F(MarkerCopyTest, AssignmentOutlivesAndIgnoresItsSource) {
  std::unique_ptr<Marker> source = MakeSource();
  const MarkerValues original(*source);
  // The target begins with another id and pose and with vectors of its own, so anything the
  // assignment fails to replace is visible.
  Marker target(1, test::ProjectCorners(camera_, test::FaceOnBelowCentrePose()).data(),
                &camera_.matrix, &camera_.distortion);
  target = *source;
  ExpectHolds(target, original);
  EXPECT_NE(target.rotationVector, source->rotationVector);
  EXPECT_NE(target.translationVector, source->translationVector);

  test::SetPose(*source, {1, 1, 1}, {9, 9, 9});
  source.reset();
  ExpectHolds(target, original);
}

TEST_F(MarkerCopyTest, SelfAssignmentLeavesTheMarkerAsItWas) {
  std::unique_ptr<Marker> marker = MakeSource();
  const MarkerValues original(*marker);
  // An assignment that released its own vectors before reading the source's would lose the pose
  // here, as both are the same object.
  Marker& alias = *marker;
  *marker = alias;
  ExpectHolds(*marker, original);
}

TEST_F(MarkerCopyTest, CopiesInAVectorShareNothing) {
  std::vector<Marker> markers;
  {
    std::unique_ptr<Marker> source = MakeSource();
    // Growing the vector relocates the markers already in it, so this exercises copies or moves
    // made by the container as well as those made by push_back.
    for (int i = 0; i < 5; ++i) markers.push_back(*source);
  }
  const MarkerValues first(markers.front());
  // Only the first marker is changed; the other four must still match the values saved before
  // that.
  test::SetPose(markers.front(), {0, 0, 0}, {1, 2, 3});
  for (size_t i = 1; i < markers.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectHolds(markers[i], first);
  }
}

}  // namespace
}  // namespace pemko
