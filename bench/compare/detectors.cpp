/*
 * Adapts pemko, OpenCV's aruco and AprilTag to the common DetectorRun form. The builder for each
 * library puts its detector state in a shared_ptr that the detect closure captures, so copies of a
 * run share one state and keep it alive. A detect call replaces the contents of `out` with ids,
 * corners and, where asked for, poses. ComparisonDetectors calls the builders in a fixed order to
 * make the list.
 */
#include "compare/detectors.h"

#include <apriltag/apriltag.h>
#include <apriltag/apriltag_pose.h>
#include <apriltag/tag36h11.h>

#include <opencv2/aruco.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/core/core_c.h>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <memory>
#include <utility>

#include "pemko.h"

namespace pemko::bench {

namespace {

// The library's own camera model and thresholds, as the plug-in host configures them.
std::shared_ptr<Detector> NewPemkoDetector(cv::Size size, PoseSelection selection,
                                           bool refineCorners) {
  auto detector = std::make_shared<Detector>();
  detector->SetResolutionAndFOV(size.width, size.height, 0.86, 400, 10);
  detector->SetPoseSelection(selection);
  detector->SetCornerRefinement(refineCorners);
  return detector;
}

// Reads rows 0 to 2 of column 0, so the matrix must be a single-channel floating-point one with at
// least three rows.
cv::Vec3d VectorOf(const CvMat* m) {
  return {cvmGet(m, 0, 0), cvmGet(m, 1, 0), cvmGet(m, 2, 0)};
}

// Copies the markers of the detector's latest detection, so it has to follow the detect call on
// the same frame. Rotation vectors become 3 x 3 matrices here, the form in which the other
// detectors' poses are also stored.
void CollectPemko(const Detector& detector, Detections& out) {
  out.clear();
  for (const Marker& marker : *detector.GetAllMarkers()) {
    Detection d{marker.id, {}};
    for (int i = 0; i < 4; ++i) d.corners[i] = {marker.corners[i].x, marker.corners[i].y};
    d.posed = true;
    cv::Rodrigues(VectorOf(marker.rotationVector), d.rotation);
    d.translation = VectorOf(marker.translationVector);
    out.push_back(d);
  }
}

// The camera pemko's detector sets up for frames of `size`: focal length 0.86 x width in single
// precision, principal point at the centre, no distortion.
cv::Matx33d PemkoCamera(cv::Size size) {
  // Rounding through float matters for comparable poses: a width of 1280 gives 1100.8, which
  // becomes about 1100.80005. At 1280 x 720 the principal point is (640, 360).
  const double f = static_cast<float>(0.86 * size.width);
  return {f, 0, 0.5 * size.width, 0, f, 0.5 * size.height, 0, 0, 1};
}

DetectorRun PemkoRun(cv::Size size, bool useSegments, bool tracking, PoseSelection selection,
                     bool refineCorners) {
  // The extra level of shared_ptr lets reset and detect share one slot. Reset puts a new detector
  // in the slot and the next detect sees it; with a plain shared_ptr captured by value, each
  // closure would hold its own pointer and detect would go on using the old detector.
  auto detector = std::make_shared<std::shared_ptr<Detector>>(
      NewPemkoDetector(size, selection, refineCorners));
  DetectorRun run;
  // Segments, refinement and tracking together give "pemko segments, refined + tracking". The name
  // is also a key: the memory run finds its detector by the exact text, and the choice of memory
  // runs searches for "upright jitter".
  run.name = std::string("pemko ") + (useSegments ? "segments" : "approx") +
             (refineCorners ? ", refined" : "") + (tracking ? " + tracking" : "") +
             (selection == POSE_UPRIGHT_JITTER ? " (upright jitter)" : "");
  run.kind = MarkerKind::Pemko;
  run.tracking = tracking;
  run.pemkoOrder = true;
  // Building a fresh detector with the same settings drops whatever the old one had kept from
  // earlier frames.
  run.reset = [detector, size, selection, refineCorners] {
    *detector = NewPemkoDetector(size, selection, refineCorners);
  };
  run.detect = [detector, useSegments, tracking](const cv::Mat& bgr, Detections& out) {
    // Only a header over the pixels of `bgr`, without a copy, so it is valid just for this call.
    IplImage frame = cvIplImage(bgr);
    if (tracking)
      (*detector)->DetectTrackMarkers(&frame, useSegments, 0.03, 0.2, false);
    else
      (*detector)->DetectMarkers(&frame, useSegments, false);
    CollectPemko(**detector, out);
  };
  return run;
}

// Kept between frames so that detectMarkers refills the same vectors. The model square has a side
// of 5 units, the tag size that the AprilTag pose step uses too, so translations come out in the
// same unit.
struct ArucoState {
  cv::Ptr<cv::aruco::Dictionary> dictionary =
      cv::aruco::getPredefinedDictionary(cv::aruco::DICT_4X4_50);
  cv::Ptr<cv::aruco::DetectorParameters> parameters = cv::aruco::DetectorParameters::create();
  std::vector<std::vector<cv::Point2f>> corners;
  std::vector<int> ids;
  cv::Matx33d camera;
  // The black square in the order SOLVEPNP_IPPE_SQUARE takes, which is ArUco's corner order.
  std::vector<cv::Point3f> model{{-2.5f, 2.5f, 0}, {2.5f, 2.5f, 0}, {2.5f, -2.5f, 0},
                                 {-2.5f, -2.5f, 0}};
};

// ArUco's own pose step: each marker's corners through cv::solvePnP with IPPE_SQUARE.
void ArucoPose(const ArucoState& state, const std::vector<cv::Point2f>& corners, Detection& d) {
  cv::Vec3d rvec;
  // No distortion and no starting guess are passed. The return value decides whether the detection
  // counts as posed.
  d.posed = cv::solvePnP(state.model, corners, state.camera, cv::noArray(), rvec, d.translation,
                         false, cv::SOLVEPNP_IPPE_SQUARE);
  cv::Rodrigues(rvec, d.rotation);
}

DetectorRun ArucoRun(cv::Size size, bool subpixel, bool pose) {
  auto state = std::make_shared<ArucoState>();
  if (subpixel) state->parameters->cornerRefinementMethod = cv::aruco::CORNER_REFINE_SUBPIX;
  // The same camera as pemko's, so pose differences do not come from different intrinsics.
  state->camera = PemkoCamera(size);
  DetectorRun run;
  run.name = std::string(subpixel ? "aruco subpix" : "aruco default") + (pose ? " + pose" : "");
  run.kind = MarkerKind::Aruco;
  run.reset = [] {};
  run.detect = [state, pose](const cv::Mat& bgr, Detections& out) {
    // Fills corners and ids in parallel: corners[i] belongs to ids[i].
    cv::aruco::detectMarkers(bgr, state->dictionary, state->corners, state->ids,
                             state->parameters);
    out.clear();
    for (size_t i = 0; i < state->ids.size(); ++i) {
      Detection d{state->ids[i], {}};
      for (int k = 0; k < 4; ++k) d.corners[k] = state->corners[i][k];
      if (pose) ArucoPose(*state, state->corners[i], d);
      out.push_back(d);
    }
  };
  return run;
}

// Owns the C objects of the AprilTag library. Copying is deleted because two copies would destroy
// the same detector and family.
class AprilTagState {
 public:
  AprilTagState(float decimate, const cv::Matx33d& camera, bool pose)
      : family_(tag36h11_create()), detector_(apriltag_detector_create()), camera_(camera),
        pose_(pose) {
    apriltag_detector_add_family(detector_, family_);
    detector_->quad_decimate = decimate;
    // One worker thread, to match the single-threaded runs of the other libraries.
    detector_->nthreads = 1;
  }
  ~AprilTagState() {
    // The detector refers to the family added to it, so it goes first.
    apriltag_detector_destroy(detector_);
    tag36h11_destroy(family_);
  }
  AprilTagState(const AprilTagState&) = delete;
  AprilTagState& operator=(const AprilTagState&) = delete;

  void Detect(const cv::Mat& bgr, Detections& out) {
    cv::cvtColor(bgr, grey_, cv::COLOR_BGR2GRAY);
    // A view of grey_ rather than a copy. The stride is the row step in bytes, which may be larger
    // than the width.
    image_u8_t image{grey_.cols, grey_.rows, static_cast<int32_t>(grey_.step), grey_.data};
    zarray_t* found = apriltag_detector_detect(detector_, &image);
    out.clear();
    for (int i = 0; i < zarray_size(found); ++i) {
      apriltag_detection_t* tag;
      // Copies out a pointer, not the detection. The detection still belongs to `found`, so
      // corners and pose must be taken before apriltag_detections_destroy below.
      zarray_get(found, i, &tag);
      Detection d{tag->id, {}};
      // AprilTag puts pixel centres at half-integers; pemko and OpenCV at whole numbers.
      for (int k = 0; k < 4; ++k)
        d.corners[k] = {static_cast<float>(tag->p[k][0] - 0.5),
                        static_cast<float>(tag->p[k][1] - 0.5)};
      if (pose_) Pose(tag, d);
      out.push_back(d);
    }
    apriltag_detections_destroy(found);
  }

 private:
  // AprilTag's own pose step, estimate_tag_pose, with pemko's camera in AprilTag's pixel
  // convention (the principal point moves by the same half pixel).
  void Pose(apriltag_detection_t* tag, Detection& d) const {
    // With a 1280 x 720 frame the principal point (640, 360) is passed as (640.5, 360.5). The
    // corners in `tag` are the library's own, without the half-pixel shift applied to d.corners.
    apriltag_detection_info_t info{tag, 5.0, camera_(0, 0), camera_(1, 1), camera_(0, 2) + 0.5,
                                   camera_(1, 2) + 0.5};
    apriltag_pose_t pose;
    estimate_tag_pose(&info, &pose);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) d.rotation(r, c) = MATD_EL(pose.R, r, c);
      d.translation[r] = MATD_EL(pose.t, r, 0);
    }
    d.posed = true;
    // matd_destroy, which only frees the one block, is not exported by Debian's library.
    std::free(pose.R);
    std::free(pose.t);
  }

  apriltag_family_t* family_;
  apriltag_detector_t* detector_;
  cv::Matx33d camera_;
  bool pose_;
  cv::Mat grey_;
};

DetectorRun AprilTagRun(cv::Size size, int decimate, bool pose) {
  auto state =
      std::make_shared<AprilTagState>(static_cast<float>(decimate), PemkoCamera(size), pose);
  DetectorRun run;
  run.name = "apriltag decimate " + std::to_string(decimate) + (pose ? " + pose" : "");
  run.kind = MarkerKind::AprilTag;
  run.reset = [] {};
  run.detect = [state](const cv::Mat& bgr, Detections& out) { state->Detect(bgr, out); };
  return run;
}

}  // namespace

// Yields 20 runs: 8 pemko runs without refinement (2 pose rules x 2 tracking x 2 paths), 4 refined
// ones with best-fit poses, and 8 peers. Their names must stay distinct because results and memory
// figures are looked up by name.
std::vector<DetectorRun> ComparisonDetectors(cv::Size size) {
  std::vector<DetectorRun> runs;
  for (PoseSelection selection : {POSE_BEST_FIT, POSE_UPRIGHT_JITTER})
    for (bool tracking : {false, true})
      for (bool segments : {false, true})
        runs.push_back(PemkoRun(size, segments, tracking, selection, false));
  for (bool tracking : {false, true})
    for (bool segments : {false, true})
      runs.push_back(PemkoRun(size, segments, tracking, POSE_BEST_FIT, true));
  // The temporary vector lives until the loop ends, so its elements can be moved from.
  for (DetectorRun& peer : std::vector<DetectorRun>{
           ArucoRun(size, false, false), ArucoRun(size, true, false),
          ArucoRun(size, false, true),  ArucoRun(size, true, true),
          AprilTagRun(size, 1, false),  AprilTagRun(size, 2, false),
          AprilTagRun(size, 1, true),   AprilTagRun(size, 2, true)})
    runs.push_back(std::move(peer));
  return runs;
}

}  // namespace pemko::bench
