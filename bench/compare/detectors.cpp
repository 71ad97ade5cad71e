#include "compare/detectors.h"

#include <apriltag/apriltag.h>
#include <apriltag/tag36h11.h>

#include <opencv2/aruco.hpp>
#include <opencv2/core/core_c.h>
#include <opencv2/imgproc.hpp>

#include <memory>

#include "pemko.h"

namespace pemko::bench {

namespace {

// The library's own camera model and thresholds, as the plug-in host configures them.
std::shared_ptr<Detector> NewPemkoDetector(cv::Size size) {
  auto detector = std::make_shared<Detector>();
  detector->SetResolutionAndFOV(size.width, size.height, 0.86, 400, 10);
  return detector;
}

void CollectPemko(const Detector& detector, Detections& out) {
  out.clear();
  for (const Marker& marker : *detector.GetAllMarkers()) {
    Detection d{marker.id, {}};
    for (int i = 0; i < 4; ++i) d.corners[i] = {marker.corners[i].x, marker.corners[i].y};
    out.push_back(d);
  }
}

DetectorRun PemkoRun(cv::Size size, bool useSegments, bool tracking) {
  auto detector = std::make_shared<std::shared_ptr<Detector>>(NewPemkoDetector(size));
  DetectorRun run;
  run.name = std::string("pemko ") + (useSegments ? "segments" : "approx") +
             (tracking ? " + tracking" : "");
  run.kind = MarkerKind::Pemko;
  run.tracking = tracking;
  run.pemkoOrder = true;
  run.reset = [detector, size] { *detector = NewPemkoDetector(size); };
  run.detect = [detector, useSegments, tracking](const cv::Mat& bgr, Detections& out) {
    IplImage frame = cvIplImage(bgr);
    if (tracking)
      (*detector)->DetectTrackMarkers(&frame, useSegments, 0.03, 0.2, false);
    else
      (*detector)->DetectMarkers(&frame, useSegments, false);
    CollectPemko(**detector, out);
  };
  return run;
}

struct ArucoState {
  cv::Ptr<cv::aruco::Dictionary> dictionary =
      cv::aruco::getPredefinedDictionary(cv::aruco::DICT_4X4_50);
  cv::Ptr<cv::aruco::DetectorParameters> parameters = cv::aruco::DetectorParameters::create();
  std::vector<std::vector<cv::Point2f>> corners;
  std::vector<int> ids;
};

DetectorRun ArucoRun(bool subpixel) {
  auto state = std::make_shared<ArucoState>();
  if (subpixel) state->parameters->cornerRefinementMethod = cv::aruco::CORNER_REFINE_SUBPIX;
  DetectorRun run;
  run.name = subpixel ? "aruco subpix" : "aruco default";
  run.kind = MarkerKind::Aruco;
  run.reset = [] {};
  run.detect = [state](const cv::Mat& bgr, Detections& out) {
    cv::aruco::detectMarkers(bgr, state->dictionary, state->corners, state->ids,
                             state->parameters);
    out.clear();
    for (size_t i = 0; i < state->ids.size(); ++i) {
      Detection d{state->ids[i], {}};
      for (int k = 0; k < 4; ++k) d.corners[k] = state->corners[i][k];
      out.push_back(d);
    }
  };
  return run;
}

class AprilTagState {
 public:
  explicit AprilTagState(float decimate)
      : family_(tag36h11_create()), detector_(apriltag_detector_create()) {
    apriltag_detector_add_family(detector_, family_);
    detector_->quad_decimate = decimate;
    detector_->nthreads = 1;
  }
  ~AprilTagState() {
    apriltag_detector_destroy(detector_);
    tag36h11_destroy(family_);
  }
  AprilTagState(const AprilTagState&) = delete;
  AprilTagState& operator=(const AprilTagState&) = delete;

  void Detect(const cv::Mat& bgr, Detections& out) {
    cv::cvtColor(bgr, grey_, cv::COLOR_BGR2GRAY);
    image_u8_t image{grey_.cols, grey_.rows, static_cast<int32_t>(grey_.step), grey_.data};
    zarray_t* found = apriltag_detector_detect(detector_, &image);
    out.clear();
    for (int i = 0; i < zarray_size(found); ++i) {
      apriltag_detection_t* tag;
      zarray_get(found, i, &tag);
      Detection d{tag->id, {}};
      // AprilTag puts pixel centres at half-integers; pemko and OpenCV at whole numbers.
      for (int k = 0; k < 4; ++k)
        d.corners[k] = {static_cast<float>(tag->p[k][0] - 0.5),
                        static_cast<float>(tag->p[k][1] - 0.5)};
      out.push_back(d);
    }
    apriltag_detections_destroy(found);
  }

 private:
  apriltag_family_t* family_;
  apriltag_detector_t* detector_;
  cv::Mat grey_;
};

DetectorRun AprilTagRun(int decimate) {
  auto state = std::make_shared<AprilTagState>(static_cast<float>(decimate));
  DetectorRun run;
  run.name = "apriltag decimate " + std::to_string(decimate);
  run.kind = MarkerKind::AprilTag;
  run.reset = [] {};
  run.detect = [state](const cv::Mat& bgr, Detections& out) { state->Detect(bgr, out); };
  return run;
}

}  // namespace

std::vector<DetectorRun> ComparisonDetectors(cv::Size size) {
  return {PemkoRun(size, false, false), PemkoRun(size, true, false),
          PemkoRun(size, false, true),  PemkoRun(size, true, true),
          ArucoRun(false),              ArucoRun(true),
          AprilTagRun(1),               AprilTagRun(2)};
}

}  // namespace pemko::bench
