/*
 * Checks that a copied or assigned Detector equals its source and shares no resource with it. A
 * test records the source's state by value, copies it, compares the two sets of pointers while
 * both detectors live, then destroys the source and compares the copy with the record. That last
 * comparison reads through the copy's pointers again, so a shared matrix would be read after its
 * release. Self-assignment is the exception: there the resources have to stay the same ones.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "support/detector_access.h"
#include "pemko.h"
#include "support/marker_scene.h"
#include "support/quad_threshold_guard.h"

namespace pemko {
namespace {

using detail::DetectorInternals;
using detail::Internals;

// What a detector holds, by value, to compare after its source is gone.
struct DetectorValues {
  double maxSegmentDeviation;
  double shortSegmentLength;
  double shortSegmentMergeAngle;
  double longSegmentMergeAngle;
  int codeCellSize;
  std::array<float, 9> camera;
  CvPoint imageSize;
  // Also decides whether the projection is computed or left as zeros.
  bool hasWorkingImages;
  int codeImageSide;
  std::vector<int> markerIds;
  std::vector<cv::Vec3d> markerTranslations;
  std::array<double, 16> projection;

  // Reads through codeImage without a check, which holds even for a default detector, as that one
  // already has its code image.
  explicit DetectorValues(const Detector& detector) {
    const DetectorInternals d = Internals(detector);
    maxSegmentDeviation = d.maxSegmentDeviation;
    shortSegmentLength = d.shortSegmentLength;
    shortSegmentMergeAngle = d.shortSegmentMergeAngle;
    longSegmentMergeAngle = d.longSegmentMergeAngle;
    codeCellSize = d.codeCellSize;
    std::copy(d.cameraMatrixData, d.cameraMatrixData + 9, camera.begin());
    imageSize = d.imageSize;
    hasWorkingImages = d.grayImage != nullptr;
    codeImageSide = d.codeImage->width;
    for (const Marker& m : d.markers) {
      markerIds.push_back(m.id);
      // Stores the numbers behind the pointer, so the record stays valid once the marker is gone.
      markerTranslations.push_back(test::TranslationOf(m.translationVector));
    }
    // A detector without a frame size has no projection (its entries would be 0 / 0).
    projection.fill(0.0);
    if (hasWorkingImages) detector.GetOpenGlProjectionMtx(projection.data(), 1, 100);
  }
};

// Takes a fresh record of the detector and compares it exactly, floating-point values included: a
// copy repeats stored numbers and computes nothing that could round differently.
void ExpectHolds(const Detector& detector, const DetectorValues& v) {
  const DetectorValues now(detector);
  EXPECT_EQ(now.maxSegmentDeviation, v.maxSegmentDeviation);
  EXPECT_EQ(now.shortSegmentLength, v.shortSegmentLength);
  EXPECT_EQ(now.shortSegmentMergeAngle, v.shortSegmentMergeAngle);
  EXPECT_EQ(now.longSegmentMergeAngle, v.longSegmentMergeAngle);
  EXPECT_EQ(now.codeCellSize, v.codeCellSize);
  EXPECT_EQ(now.camera, v.camera);
  EXPECT_EQ(now.imageSize.x, v.imageSize.x);
  EXPECT_EQ(now.imageSize.y, v.imageSize.y);
  EXPECT_EQ(now.hasWorkingImages, v.hasWorkingImages);
  EXPECT_EQ(now.codeImageSide, v.codeImageSide);
  EXPECT_EQ(now.markerIds, v.markerIds);
  EXPECT_EQ(now.markerTranslations, v.markerTranslations);
  EXPECT_EQ(now.projection, v.projection);
}

// The copy owns everything it points at: its headers point at its own arrays, and none of its
// images, its storage or its markers' matrices are the source's.
void ExpectOwnsItsResources(const Detector& copy, const Detector& source) {
  // Both detectors must still be alive here, since different addresses prove separate ownership
  // only while both objects exist.
  const DetectorInternals c = Internals(copy);
  const DetectorInternals s = Internals(source);
  EXPECT_EQ(c.cameraMatrix.data.fl, c.cameraMatrixData);
  EXPECT_EQ(c.distortionCoeffs.data.fl, c.distortionCoeffsData);
  EXPECT_NE(c.storage, s.storage);
  EXPECT_NE(c.codeImage, s.codeImage);
  // The copy has working images exactly when its source has them; a source without a frame size
  // must not give the copy any.
  if (s.grayImage) {
    ASSERT_NE(c.grayImage, nullptr);
    ASSERT_NE(c.binaryImage, nullptr);
    EXPECT_NE(c.grayImage, s.grayImage);
    EXPECT_NE(c.binaryImage, s.binaryImage);
    EXPECT_EQ(c.grayImage->rows, s.grayImage->rows);
    EXPECT_EQ(c.grayImage->cols, s.grayImage->cols);
    EXPECT_EQ(c.binaryImage->rows, s.binaryImage->rows);
    EXPECT_EQ(c.binaryImage->cols, s.binaryImage->cols);
  } else {
    EXPECT_EQ(c.grayImage, nullptr);
    EXPECT_EQ(c.binaryImage, nullptr);
  }
  // Stops this helper before the loop could index past the shorter list; the calling test itself
  // goes on.
  ASSERT_EQ(c.markers.size(), s.markers.size());
  for (size_t i = 0; i < c.markers.size(); ++i) {
    EXPECT_NE(c.markers[i].rotationVector, s.markers[i].rotationVector);
    EXPECT_NE(c.markers[i].translationVector, s.markers[i].translationVector);
  }
}

class DetectorCopyTest : public test::QuadThresholdGuard {
 protected:
  // A re-targeted 640 x 480 detector holding two markers.
  std::unique_ptr<Detector> MakeSource() {
    auto detector = std::make_unique<Detector>();
    detector->SetResolutionAndFOV(test::TestCamera::kWidth, test::TestCamera::kHeight, 0.86, 400,
                                  10);
    // Markers go straight into the detector's list, so no frame has to be rendered or searched.
    // The corner array is a temporary that lives until the end of each statement, long enough for
    // the constructor call.
    std::vector<Marker>& markers = detail::MarkerList(*detector);
    markers.emplace_back(2, test::ProjectCorners(camera_, test::TableTopPose()).data(),
                         &camera_.matrix, &camera_.distortion);
    markers.emplace_back(7, test::ProjectCorners(camera_, test::FaceOnBelowCentrePose()).data(),
                         &camera_.matrix, &camera_.distortion);
    return detector;
  }

  // A fixture member, so it is destroyed after the test body and outlives the detectors whose
  // markers were built from its matrices.
  test::TestCamera camera_;
};

TEST_F(DetectorCopyTest, CopyConstructionOutlivesItsSource) {
  std::unique_ptr<Detector> source = MakeSource();
  const DetectorValues original(*source);
  const Detector copy(*source);
  ExpectOwnsItsResources(copy, *source);
  ExpectHolds(copy, original);

  // From here on, anything the copy still shared with the source would be dangling.
  source.reset();
  ExpectHolds(copy, original);
  EXPECT_EQ(copy.GetCountOfMarkersFound(), 2u);
  // Id 7 was added second, so the copy keeps the order of the list.
  EXPECT_EQ(copy.GetMarker(1).id, 7);
}

TEST_F(DetectorCopyTest, CopyOfADefaultDetectorHasNoWorkingImages) {
  auto source = std::make_unique<Detector>();
  const DetectorValues original(*source);
  const Detector copy(*source);
  ExpectOwnsItsResources(copy, *source);
  source.reset();
  ExpectHolds(copy, original);
}

TEST_F(DetectorCopyTest, AssignmentOutlivesItsSource) {
  std::unique_ptr<Detector> source = MakeSource();
  const DetectorValues original(*source);
  // Differs from the source in frame size, cell size, angles and markers, so a member that
  // assignment forgets keeps a visibly old value.
  Detector target(800, 600, 0.9, 500, 20, 6, 12, 12, 40, 10);
  detail::MarkerList(target).emplace_back(
      4, test::ProjectCorners(camera_, test::TableTopPose()).data(), &camera_.matrix,
      &camera_.distortion);

  target = *source;
  ExpectOwnsItsResources(target, *source);
  ExpectHolds(target, original);
  // The target began with a code image of 9 * 12 = 108 pixels a side; 90 shows that it was
  // replaced along with the cell size.
  EXPECT_EQ(Internals(target).codeImage->width, 90);
  EXPECT_EQ(Internals(target).grayImage->cols, test::TestCamera::kWidth);

  source.reset();
  ExpectHolds(target, original);
}

// The opposite direction: the target has images and two markers, the source has neither, so
// assignment must clear the target's and not just skip the null pointers.
TEST_F(DetectorCopyTest, AssigningADefaultDetectorDropsTheWorkingImages) {
  std::unique_ptr<Detector> target = MakeSource();
  auto source = std::make_unique<Detector>();
  const DetectorValues original(*source);
  *target = *source;
  ExpectOwnsItsResources(*target, *source);
  source.reset();
  ExpectHolds(*target, original);
}

TEST_F(DetectorCopyTest, SelfAssignmentLeavesTheDetectorAsItWas) {
  std::unique_ptr<Detector> detector = MakeSource();
  const DetectorValues original(*detector);
  const DetectorInternals before = Internals(*detector);
  // Kept in locals before the assignment, so the comparison at the end uses the old addresses.
  const CvMat* grayImage = before.grayImage;
  const IplImage* codeImage = before.codeImage;
  Detector& alias = *detector;
  *detector = alias;
  ExpectHolds(*detector, original);
  // Equal values alone would also pass if the images had been recreated; equal addresses show that
  // they were left in place.
  EXPECT_EQ(Internals(*detector).grayImage, grayImage);
  EXPECT_EQ(Internals(*detector).codeImage, codeImage);
}

}  // namespace
}  // namespace pemko
