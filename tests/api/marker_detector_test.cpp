// MarkerDetector: frames of every type and size, the values it returns, tracking, drawing, the
// projection and what it refuses.
#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <utility>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "api/api_frames.h"
#include "pemko.h"
#include "pemko/detector.hpp"
#include "render/camera.h"
#include "support/quad_threshold_guard.h"

namespace pemko {
namespace {

using test::ThreeMarkerFrame;

// Compares two lists place by place, so the order of the detections counts as well as their
// content. The values are compared exactly, without a tolerance: the callers run equal pixels
// through detectors set up alike, and the smallest difference means that the two took different
// steps. A difference in length ends this helper before the loop can index past the shorter list,
// though not the test that called it.
void ExpectSameDetections(const std::vector<Detection>& a, const std::vector<Detection>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // Adds the index to each failure message of this pass; the trace goes when the pass ends.
    SCOPED_TRACE("detection " + std::to_string(i));
    EXPECT_EQ(a[i].id, b[i].id);
    EXPECT_EQ(a[i].corners, b[i].corners);
    EXPECT_EQ(a[i].rvec, b[i].rvec);
    EXPECT_EQ(a[i].tvec, b[i].tvec);
    EXPECT_EQ(a[i].modelView, b[i].modelView);
    EXPECT_EQ(a[i].state, b[i].state);
    EXPECT_EQ(a[i].reprojectionError, b[i].reprojectionError);
    EXPECT_EQ(a[i].alternativeRvec, b[i].alternativeRvec);
    EXPECT_EQ(a[i].alternativeReprojectionError, b[i].alternativeReprojectionError);
  }
}

// Makes a check of ids independent of the order in which the markers were found. Duplicates stay
// in, so a marker reported twice gives {1, 1, 4, 6} and fails against {1, 4, 6}.
std::vector<int> SortedIds(const std::vector<Detection>& detections) {
  std::vector<int> ids;
  for (const Detection& d : detections) ids.push_back(d.id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

class MarkerDetectorTest : public test::QuadThresholdGuard {};

// ---------------------------------------------------------------------------------------------
// Every frame type gives what the BGR frame gives.

struct FrameKind {
  // Becomes the suffix of the test's name, so it must be unique within the suite and hold only
  // letters and digits.
  std::string name;
  // May return a frame that shares the pixels it is given, as the "Bgr" case does, so the result
  // is only to be read.
  std::function<cv::Mat(const cv::Mat&)> make;  // from the BGR frame
};

// The guard already brings the fixture base of GoogleTest, so only the parameter interface is
// added; TestWithParam would bring that base in a second time.
class FrameKindTest : public test::QuadThresholdGuard,
                      public ::testing::WithParamInterface<FrameKind> {};

TEST_P(FrameKindTest, FindsWhatTheGreyOfTheBgrFrameShows) {
  const cv::Mat bgr = ThreeMarkerFrame({640, 480}).image;
  // The pipeline reads the grey image, so a frame of the same grey is the same frame.
  cv::Mat grey, greyAsBgr;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  // With three equal channels the weighted sum of the grey conversion gives back the value it
  // started from: a grey of 77 becomes (77, 77, 77) and then 77 again. Starting from the coloured
  // frame instead would make the comparison depend on rounding.
  cv::cvtColor(grey, greyAsBgr, cv::COLOR_GRAY2BGR);
  const cv::Mat frame = GetParam().make(greyAsBgr);

  // Two detectors, so that nothing the first call leaves behind can help or disturb the second.
  MarkerDetector reference, detector;
  const std::vector<Detection> expected = reference.detect(greyAsBgr);
  // Checked first because two empty lists would also compare equal.
  EXPECT_EQ(SortedIds(expected), (std::vector<int>{1, 4, 6}));
  ExpectSameDetections(detector.detect(frame), expected);
}

cv::Mat Bgra(const cv::Mat& bgr) {
  cv::Mat bgra;
  cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
  return bgra;
}

cv::Mat Grey(const cv::Mat& bgr) {
  cv::Mat grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

// A region of a larger image: rows that do not follow one another in memory.
cv::Mat InsideLarger(const cv::Mat& frame) {
  // The frame lies 10 columns in and 5 rows down, with 20 columns spare to the right and 15 rows
  // below. For a 640 px wide BGR frame a row holds 1920 bytes but the next one starts 2010 bytes
  // on, so code that reads the pixels as one unbroken block goes wrong here.
  cv::Mat larger(frame.rows + 20, frame.cols + 30, frame.type(), cv::Scalar::all(0));
  frame.copyTo(larger(cv::Rect(10, 5, frame.cols, frame.rows)));
  // The returned header shares ownership of the larger buffer, so the pixels outlive the local
  // variable.
  return larger(cv::Rect(10, 5, frame.cols, frame.rows));
}

// The region cases convert first and embed afterwards. The other way round, cvtColor would write
// into a newly allocated image with unbroken rows, and the case would test the same thing as the
// plain one.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameKindTest,
    ::testing::Values(FrameKind{"Bgr", [](const cv::Mat& f) { return f; }},
                      FrameKind{"Bgra", Bgra}, FrameKind{"Grey", Grey},
                      FrameKind{"BgrRegion", InsideLarger},
                      FrameKind{"GreyRegion", [](const cv::Mat& f) { return InsideLarger(Grey(f)); }},
                      FrameKind{"BgraRegion", [](const cv::Mat& f) { return InsideLarger(Bgra(f)); }}),
    [](const ::testing::TestParamInfo<FrameKind>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// What it refuses: OpenCV's error, and the detector stays usable.

struct BadFrame {
  std::string name;
  cv::Mat frame;
};

class BadFrameTest : public test::QuadThresholdGuard,
                     public ::testing::WithParamInterface<BadFrame> {};

// The same detector takes the bad frame and then a good one, so a refusal that left it half
// changed would show in the second call.
TEST_P(BadFrameTest, RaisesOpenCvErrorAndStaysUsable) {
  MarkerDetector detector;
  EXPECT_THROW(detector.detect(GetParam().frame), cv::Exception);
  EXPECT_EQ(SortedIds(detector.detect(ThreeMarkerFrame({640, 480}).image)),
            (std::vector<int>{1, 4, 6}));
}

// Apart from the empty frame, each case is wrong in one respect only: the 16-bit and signed frames
// have three channels as a BGR frame has, the float frame has one as a grey frame has, and the
// two-channel frame has the usual unsigned bytes. Neither a check of the depth alone nor one of
// the channel count alone would refuse them all.
INSTANTIATE_TEST_SUITE_P(
    Frames, BadFrameTest,
    ::testing::Values(BadFrame{"Empty", cv::Mat()},
                      BadFrame{"SixteenBit", cv::Mat(48, 64, CV_16UC3, cv::Scalar::all(0))},
                      BadFrame{"Float", cv::Mat(48, 64, CV_32FC1, cv::Scalar::all(0))},
                      BadFrame{"TwoChannels", cv::Mat(48, 64, CV_8UC2, cv::Scalar::all(0))},
                      BadFrame{"SignedBytes", cv::Mat(48, 64, CV_8SC3, cv::Scalar::all(0))}),
    [](const ::testing::TestParamInfo<BadFrame>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// A new size re-targets the detector: it then finds what a fresh detector finds.

TEST_F(MarkerDetectorTest, NewFrameSizeRetargetsLikeAFreshDetector) {
  // The sizes grow, shrink and come back to an earlier one, and the shape changes between 4:3 and
  // 16:9, so buffers or limits kept from the frame before would show.
  const cv::Size sizes[] = {{640, 480}, {1280, 720}, {640, 480}, {1920, 1080}, {800, 600}};
  MarkerDetector detector;
  for (const cv::Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const cv::Mat frame = ThreeMarkerFrame(size).image;
    // Made anew for each size, so that its result cannot depend on the sizes seen earlier.
    MarkerDetector fresh;
    ExpectSameDetections(detector.detect(frame), fresh.detect(frame));
    EXPECT_EQ(detector.frameSize(), size);
    EXPECT_EQ(SortedIds(fresh.detect(frame)), (std::vector<int>{1, 4, 6}));
  }
}

// ---------------------------------------------------------------------------------------------
// The values: corners on the truth, the pose that fits them, the matrix of the pose, metres.

double WorstCornerError(const Detection& d, const render::MarkerTruth& truth) {
  double worst = 0;
  for (int k = 0; k < 4; ++k) {
    // Corner k is measured against true corner k, not against the nearest one. Corners in the
    // right places but numbered from another starting corner therefore give errors of about a
    // side, far above the limit.
    worst = std::max(worst, cv::norm(cv::Point2d(d.corners[k]) - truth.corners[k]));
  }
  return worst;
}

// Radians between two rotations given as Rodrigues vectors (which differ by 2 pi for one turn).
double RotationAngle(const cv::Vec3d& a, const cv::Vec3d& b) {
  // The vectors cannot simply be subtracted: (0, 0, 3.1) and (0, 0, -3.1) differ by 6.2, yet the
  // rotations are only 2 pi - 6.2, about 0.08 radians, apart. The product of one matrix's
  // transpose with the other is the rotation between them, and the length of its Rodrigues vector
  // is the angle, from 0 to pi.
  cv::Matx33d ra, rb;
  cv::Rodrigues(a, ra);
  cv::Rodrigues(b, rb);
  cv::Vec3d difference;
  cv::Rodrigues(ra.t() * rb, difference);
  return cv::norm(difference);
}

// The id must be one of the frame's markers, since the search result is dereferenced without a
// check. The reference points into the frame, which has to outlive it.
const render::MarkerTruth& TruthOfId(const render::Frame& frame, int id) {
  return *std::find_if(frame.truth.markers.begin(), frame.truth.markers.end(),
                       [&](const render::MarkerTruth& t) { return t.id == id; });
}

TEST_F(MarkerDetectorTest, DetectionsHoldTheTruthsCornersAndPose) {
  const render::Frame frame = ThreeMarkerFrame({1280, 720});
  MarkerDetector detector;
  const std::vector<Detection> detections = detector.detect(frame.image);
  // Ends the test on a wrong count; the loop below would otherwise pass over a missing marker
  // without a word.
  ASSERT_EQ(detections.size(), 3u);
  for (const Detection& d : detections) {
    SCOPED_TRACE("marker " + std::to_string(d.id));
    const render::MarkerTruth& truth = TruthOfId(frame, d.id);
    EXPECT_LT(WorstCornerError(d, truth), 1.5);
    EXPECT_EQ(d.state, TrackingState::Decoded);
    // The position limit is relative, 3 % of the distance to the marker, so it does not depend on
    // the unit of length. The rotation limit below is in radians, about 1.7 degrees.
    EXPECT_LT(cv::norm(d.tvec - truth.pose.tvec), 0.03 * cv::norm(truth.pose.tvec));
    EXPECT_LT(RotationAngle(d.rvec, truth.pose.rvec), 0.03);
    EXPECT_LT(d.reprojectionError, 0.5);
    // Tilted back by 30 degrees: the other planar pose is far off and fits far worse.
    EXPECT_GT(RotationAngle(d.alternativeRvec, d.rvec), 0.3);
    EXPECT_GT(d.alternativeReprojectionError, d.reprojectionError);
  }
}

TEST_F(MarkerDetectorTest, ModelViewIsThePoseInOpenGlsAxesColumnMajor) {
  MarkerDetector detector;
  for (const Detection& d : detector.detect(ThreeMarkerFrame({640, 480}).image)) {
    cv::Matx33d r;
    cv::Rodrigues(d.rvec, r);
    for (int row = 0; row < 3; ++row) {
      const double flip = row == 0 ? 1 : -1;  // OpenCV's y down and z forward turned round
      for (int col = 0; col < 3; ++col) {
        // In column-major order the element at (row, col) sits at 4 * col + row: row 2 of column 1
        // is element 6 and must hold -r(2, 1).
        EXPECT_NEAR(d.modelView[4 * col + row], flip * r(row, col), 1e-6);
      }
      // The translation is the fourth column, elements 12 to 14, and takes the same sign change as
      // the rotation's rows. Elements 3, 7 and 11, checked next, belong to the bottom row of an
      // affine matrix and are exactly 0.
      EXPECT_NEAR(d.modelView[12 + row], flip * d.tvec[row], 1e-5);
      EXPECT_EQ(d.modelView[4 * row + 3], 0.0);
    }
    EXPECT_EQ(d.modelView[15], 1.0);
  }
}

// What OpenGL would draw: a model corner through modelView and projection, to normalised device
// coordinates, to the pixel whose centre the window point is; y turns down again.
cv::Point2d DrawnPixel(const std::array<double, 16>& projection,
                       const std::array<double, 16>& modelView, const cv::Point3d& model,
                       cv::Size size) {
  // Both arrays are column-major, while Matx fills its rows first, so the transposes in the next
  // line restore the matrices before they multiply the column vector.
  const cv::Matx44d p(projection.data()), m(modelView.data());  // row-major reads: transposes
  const cv::Vec4d clip = p.t() * (m.t() * cv::Vec4d(model.x, model.y, model.z, 1));
  const double x = clip[0] / clip[3], y = clip[1] / clip[3];
  // Device coordinates from -1 to 1 span the whole image, from the outer edge of the first pixel
  // to that of the last, while whole pixel numbers stand for pixel centres; hence the half pixel
  // taken off. For a width of 1280, x = -1 gives -0.5 and x = 0 gives 639.5.
  return {(x + 1) / 2 * size.width - 0.5, (1 - y) / 2 * size.height - 0.5};
}

TEST_F(MarkerDetectorTest, ProjectionAndModelViewDrawTheModelWhereThePoseProjectsIt) {
  const cv::Size size(1280, 720);
  MarkerDetector detector;
  const std::vector<Detection> detections = detector.detect(ThreeMarkerFrame(size).image);
  ASSERT_EQ(detections.size(), 3u);
  // Asked for after detect, because the projection belongs to the camera of the last frame and is
  // zero before there is one. The near and far distances affect only depth, which DrawnPixel does
  // not use.
  const std::array<double, 16> projection = detector.projection(0.1, 1000);
  const render::Camera camera{size.width, size.height, 0.86};
  const double h = Marker::MarkerScale / 2;
  // The four corners have z = 0 and so say nothing about the third column of the rotation. The
  // fifth point, one marker side along the z axis, would land elsewhere if that axis were flipped.
  const std::vector<cv::Point3d> model = {{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0},
                                          {0, 0, Marker::MarkerScale}};
  for (const Detection& d : detections) {
    std::vector<cv::Point2d> projected;
    // No distortion is passed, as a detector with default options is given no lens either.
    cv::projectPoints(model, d.rvec, d.tvec, camera.Matrix(), cv::noArray(), projected);
    for (size_t k = 0; k < model.size(); ++k) {
      const cv::Point2d drawn = DrawnPixel(projection, d.modelView, model[k], size);
      EXPECT_LT(cv::norm(drawn - projected[k]), 1e-3) << "marker " << d.id << " point " << k;
    }
  }
}

TEST_F(MarkerDetectorTest, MarkerSideGivesTranslationsInMetres) {
  const cv::Mat frame = ThreeMarkerFrame({640, 480}).image;
  MarkerDetector inModelUnits;
  Options options;
  options.markerSide = 0.08;
  MarkerDetector inMetres(options);
  const std::vector<Detection> a = inModelUnits.detect(frame);
  const std::vector<Detection> b = inMetres.detect(frame);
  ASSERT_EQ(a.size(), b.size());
  // A length of one MarkerScale in model units is 0.08 in the unit of the option, so every
  // translation shrinks by this one factor. Rotations are free of units and the reprojection error
  // is in pixels, so both must stay exactly equal.
  const double scale = 0.08 / Marker::MarkerScale;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(b[i].rvec, a[i].rvec);
    for (int k = 0; k < 3; ++k) {
      // Allows for the last few bits, since the detector may round its scaling differently from
      // this product.
      EXPECT_DOUBLE_EQ(b[i].tvec[k], a[i].tvec[k] * scale);
      EXPECT_DOUBLE_EQ(b[i].modelView[12 + k], a[i].modelView[12 + k] * scale);
      EXPECT_DOUBLE_EQ(b[i].alternativeTvec[k], a[i].alternativeTvec[k] * scale);
    }
    EXPECT_EQ(b[i].reprojectionError, a[i].reprojectionError);
  }
}

// ---------------------------------------------------------------------------------------------
// A quad that no square explains: a marker picture narrowed at the bottom to half its width but
// kept at its full height reads as its code, yet no pose of a square reprojects onto its corners
// (the best misses them by an eighth of the side).

cv::Mat KeystonedMarkerFrame() {
  const cv::Mat picture = markerImage(2, 130);
  const cv::Point2f from[4] = {{0, 0}, {130, 0}, {130, 130}, {0, 130}};
  // The top edge keeps its 130 px, from x = 200 to 330, and the bottom edge runs from 240 to 290,
  // while the height stays 130 px, from y = 150 to 280.
  const cv::Point2f to[4] = {{200, 150}, {330, 150}, {290, 280}, {240, 280}};
  cv::Mat frame;
  // The surroundings are filled with white, so that the dark marker stands out from them as on
  // paper.
  cv::warpPerspective(picture, frame, cv::getPerspectiveTransform(from, to), {640, 480},
                      cv::INTER_AREA, cv::BORDER_CONSTANT, cv::Scalar(255));
  return frame;
}

struct SquareFitCase {
  std::string name;
  PoseSelection selection;
  // Goes into maxRelativeReprojectionError, a share of the marker's side rather than a number of
  // pixels; 0 turns the check off.
  double limit;
  size_t expected;
};

class SquareFitTest : public test::QuadThresholdGuard,
                      public ::testing::WithParamInterface<SquareFitCase> {};

TEST_P(SquareFitTest, QuadsNoSquareExplainsAreDroppedWithBestFitPoses) {
  Options options;
  options.poseSelection = GetParam().selection;
  options.maxRelativeReprojectionError = GetParam().limit;
  MarkerDetector detector(options);
  const std::vector<Detection> detections = detector.detect(KeystonedMarkerFrame());
  ASSERT_EQ(detections.size(), GetParam().expected);
  // The case that drops the quad expects an empty list, which has no first element to look at.
  if (!detections.empty()) {
    EXPECT_EQ(detections[0].id, 2);
  }
  // The unsheared picture stays.
  cv::Mat upright(480, 640, CV_8UC1, cv::Scalar(255));
  // The region is a view of the larger image, so copying into it writes the picture into that
  // image. The copy has the size and type of the view; with others, copyTo would allocate a new
  // image and leave this one white.
  markerImage(2, 130).copyTo(upright(cv::Rect(200, 150, 130, 130)));
  EXPECT_EQ(detector.detect(upright).size(), 1u);
}

// The first case reads its limit from the default options and so follows them if they change. The
// last has a limit of 0.05, which the misfit of about an eighth of the side exceeds, and still
// expects the quad to stay: the limit acts on best-fit poses only.
INSTANTIATE_TEST_SUITE_P(
    Limits, SquareFitTest,
    ::testing::Values(SquareFitCase{"BestFitDefault", POSE_BEST_FIT, Options().maxRelativeReprojectionError, 0},
                      SquareFitCase{"BestFitNoLimit", POSE_BEST_FIT, 0.0, 1},
                      SquareFitCase{"UprightJitter", POSE_UPRIGHT_JITTER, 0.05, 1}),
    [](const ::testing::TestParamInfo<SquareFitCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// A calibrated camera: poses as true through its lens, at its size and resized.

render::Camera CalibratedCamera() {
  // The two focal lengths differ and the centre lies 15 px to the right of and 10 px above the
  // middle of the image, so swapped axes or an assumed central axis would show in the poses.
  render::Camera camera{1280, 720};
  camera.fx = 1000;
  camera.fy = 1020;
  camera.cx = 655;
  camera.cy = 350;
  camera.distortion = {-0.25, 0.08, 0.001, -0.0005};
  return camera;
}

Options CalibratedOptions(const render::Camera& camera) {
  Options options;
  options.cameraMatrix = camera.Matrix();
  options.distortionCoeffs = camera.distortion;
  // The matrix is in pixels of this size. Without it a frame of another size could not be matched
  // to the calibration: at half the size the focal length of 1000 px corresponds to 500.
  options.calibratedSize = camera.Size();
  return options;
}

struct CalibrationCase {
  std::string name;
  double scale;       // of the frame against the calibrated size
  bool calibrated;    // whether the detector is given the calibration
  double maxRotation;  // radians
  double maxPosition;  // part of the distance
};

class CalibrationTest : public test::QuadThresholdGuard,
                        public ::testing::WithParamInterface<CalibrationCase> {};

TEST_P(CalibrationTest, PosesThroughTheLens) {
  const render::Camera camera = CalibratedCamera();
  const render::Frame frame = test::ThreeMarkerFrameThrough(camera, 0.25);
  cv::Mat image = frame.image;
  if (GetParam().scale != 1) {
    // The empty size makes cv::resize work it out from the factors: 0.5 gives 640 x 360. The
    // markers' true poses are unaffected, since resizing changes the pixels and not the scene.
    cv::resize(frame.image, image, {}, GetParam().scale, GetParam().scale, cv::INTER_AREA);
  }
  MarkerDetector detector(GetParam().calibrated ? CalibratedOptions(camera) : Options());
  const std::vector<Detection> detections = detector.detect(image);
  ASSERT_EQ(detections.size(), 3u);
  // The worst of the three markers counts, so that a good one cannot make up for a bad one.
  double worstRotation = 0, worstPosition = 0;
  for (const Detection& d : detections) {
    const render::MarkerTruth& truth = TruthOfId(frame, d.id);
    worstRotation = std::max(worstRotation, RotationAngle(d.rvec, truth.pose.rvec));
    worstPosition = std::max(worstPosition, cv::norm(d.tvec - truth.pose.tvec) /
                                                cv::norm(truth.pose.tvec));
  }
  if (GetParam().calibrated) {
    EXPECT_LT(worstRotation, GetParam().maxRotation);
    EXPECT_LT(worstPosition, GetParam().maxPosition);
  } else {
    // Without the calibration the lens bends the poses: this is what the cases above mend.
    EXPECT_TRUE(worstRotation > GetParam().maxRotation || worstPosition > GetParam().maxPosition);
  }
}

// The uncalibrated case has the same limits as the first one and must exceed at least one of them,
// which shows that those limits are tight enough to notice a missing calibration. The half-size
// case is allowed more, as its corners are measured on fewer pixels.
INSTANTIATE_TEST_SUITE_P(
    Cameras, CalibrationTest,
    ::testing::Values(CalibrationCase{"AtItsSize", 1.0, true, 0.03, 0.02},
                      CalibrationCase{"HalfSize", 0.5, true, 0.05, 0.03},
                      CalibrationCase{"Uncalibrated", 1.0, false, 0.03, 0.02}),
    [](const ::testing::TestParamInfo<CalibrationCase>& info) { return info.param.name; });

struct BadCalibration {
  std::string name;
  Options options;
};

// Starts from the calibration used above and replaces only the horizontal focal length and the
// coefficients, so the rest of it cannot be the cause of a refusal. Passing 1000 keeps the
// original focal length.
Options WithCalibration(double fx, std::vector<double> distortion) {
  Options options = CalibratedOptions(CalibratedCamera());
  options.cameraMatrix(0, 0) = fx;
  options.distortionCoeffs = std::move(distortion);
  return options;
}

class BadCalibrationTest : public test::QuadThresholdGuard,
                           public ::testing::WithParamInterface<BadCalibration> {};

// The refusal is expected from the constructor, before any frame is given.
TEST_P(BadCalibrationTest, IsRefusedWhenTheDetectorIsMade) {
  EXPECT_THROW(MarkerDetector detector(GetParam().options), cv::Exception);
}

// NaN has a case of its own because every ordered comparison with it is false: a test for fx <= 0
// catches the zero and lets NaN through.
INSTANTIATE_TEST_SUITE_P(
    Cameras, BadCalibrationTest,
    ::testing::Values(BadCalibration{"ZeroFocalLength", WithCalibration(0, {})},
                      BadCalibration{"NanFocalLength", WithCalibration(NAN, {})},
                      BadCalibration{"ThreeCoefficients", WithCalibration(1000, {0.1, 0, 0})},
                      BadCalibration{"InfiniteCoefficient",
                                     WithCalibration(1000, {INFINITY, 0, 0, 0})}),
    [](const ::testing::TestParamInfo<BadCalibration>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Tracking: on by option only.

TEST_F(MarkerDetectorTest, TrackingCarriesMarkersOverOnlyWhenAskedTo) {
  const cv::Mat frame = ThreeMarkerFrame({640, 480}).image;
  Options tracking;
  tracking.tracking = true;
  MarkerDetector tracker(tracking), plain;
  // The results of the first calls are not needed; they only give both detectors a previous frame.
  // The second calls see the same picture, so a marker carried over has not moved.
  tracker.detect(frame);
  plain.detect(frame);
  for (const Detection& d : tracker.detect(frame)) EXPECT_EQ(d.state, TrackingState::Kept);
  for (const Detection& d : plain.detect(frame)) EXPECT_EQ(d.state, TrackingState::Decoded);
}

TEST_F(MarkerDetectorTest, NewFrameSizeDropsTrackedMarkers) {
  Options tracking;
  tracking.tracking = true;
  MarkerDetector tracker(tracking);
  // Fills the tracker at one size, so that there are markers to drop when the next frame has
  // another.
  tracker.detect(ThreeMarkerFrame({640, 480}).image);
  for (const Detection& d : tracker.detect(ThreeMarkerFrame({800, 600}).image)) {
    EXPECT_EQ(d.state, TrackingState::Decoded);
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing and the projection are the classic detector's, for the camera of the last frame.

struct DrawCase {
  std::string name;
  QuadPath path;
  double markerSide;
};

class DrawTest : public test::QuadThresholdGuard, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawTest, DrawsWhatTheDetectorDrawsIntoItsFrame) {
  const cv::Mat frame = ThreeMarkerFrame({640, 480}).image;
  Options options;
  options.path = GetParam().path;
  options.markerSide = GetParam().markerSide;
  MarkerDetector detector(options);
  cv::Mat drawn = frame.clone();
  // Drawing goes into a copy, since the untouched frame is still needed as the start of the
  // expected picture and for the last check.
  detector.draw(drawn, detector.detect(frame));

  Detector seed;
  seed.SetResolutionAndLimits(640, 480, 0.86, 0.5 * 10 * 10, 10, 8, 16);
  // Both sides must refine corners alike, or the lines would start from slightly different points
  // and the pictures would differ.
  seed.SetCornerRefinement(options.cornerRefinement);
  cv::Mat expected = frame.clone();
  IplImage image = cvIplImage(expected);
  // The last argument makes the classic detector draw into the image it is given, which shares its
  // pixels with the expected picture.
  seed.DetectMarkers(&image, GetParam().path == QuadPath::Segments, true);
  ASSERT_EQ(seed.GetCountOfMarkersFound(), 3u);
  // The largest difference of any channel of any pixel is 0, so the pictures are identical. The
  // check after it rules out that they agree because neither was drawn on.
  EXPECT_EQ(cv::norm(drawn, expected, cv::NORM_INF), 0.0);
  EXPECT_GT(cv::norm(drawn, frame, cv::NORM_INF), 0.0);
}

// In the last case the detections carry translations scaled to a side of 0.05 while the classic
// detector stays in model units. The pictures must still match, so the unit chosen must not show
// in the drawing.
INSTANTIATE_TEST_SUITE_P(Overlay, DrawTest,
                         ::testing::Values(DrawCase{"Approximation", QuadPath::Approximation, 0},
                                           DrawCase{"Segments", QuadPath::Segments, 0},
                                           DrawCase{"InMetres", QuadPath::Approximation, 0.05}),
                         [](const ::testing::TestParamInfo<DrawCase>& info) {
                           return info.param.name;
                         });

TEST_F(MarkerDetectorTest, DrawsIntoGreyAndBgraFramesToo) {
  const cv::Mat bgr = ThreeMarkerFrame({640, 480}).image;
  MarkerDetector detector;
  const std::vector<Detection> detections = detector.detect(bgr);
  // The detections come from the BGR frame and serve for both conversions, as the converted frames
  // have the same size and pixel positions.
  for (int code : {cv::COLOR_BGR2GRAY, cv::COLOR_BGR2BGRA}) {
    cv::Mat frame;
    cv::cvtColor(bgr, frame, code);
    cv::Mat drawn = frame.clone();
    detector.draw(drawn, detections);
    EXPECT_GT(cv::norm(drawn, frame, cv::NORM_INF), 0.0);
  }
}

TEST_F(MarkerDetectorTest, ProjectionIsZeroBeforeTheFirstFrameThenTheCameras) {
  MarkerDetector detector;
  // An array initialised with empty braces holds sixteen zeros.
  EXPECT_EQ(detector.projection(1, 100), (std::array<double, 16>{}));
  detector.detect(ThreeMarkerFrame({640, 480}).image);
  Detector seed;
  seed.SetResolutionAndFOV(640, 480, 0.86, 400, 10);
  std::array<double, 16> expected;
  seed.GetPixelCentredProjection(expected.data(), 1, 100);
  // Compared exactly, so the detector has to arrive at its matrix from the same camera values as
  // the classic one.
  EXPECT_EQ(detector.projection(1, 100), expected);
  // A second size shows that the projection follows the latest frame and is not fixed by the
  // first.
  detector.detect(ThreeMarkerFrame({800, 600}).image);
  seed.SetResolutionAndFOV(800, 600, 0.86, 400, 10);
  seed.GetPixelCentredProjection(expected.data(), 1, 100);
  EXPECT_EQ(detector.projection(1, 100), expected);
}

}  // namespace
}  // namespace pemko
