/*
 * Times the pose calculation of three marker libraries apart from their detection and prints the
 * result as a Markdown table. Each library's own detector first runs untimed over the rendered
 * frames; TimeEach then walks the markers it found and stores a sample per marker and pass.
 * MeasurePoseSteps derives one camera from the frame size and gives its values to all three steps.
 * PoseStepTable pairs the rows of several scenarios by index, so each scenario has to bring them
 * in the same order.
 */
#include "compare/pose_step.h"

#include <apriltag/apriltag.h>
#include <apriltag/apriltag_pose.h>
#include <apriltag/tag36h11.h>

#include <opencv2/aruco.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/core/core_c.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "pemko.h"

namespace pemko::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::time_point start, Clock::time_point stop) {
  return std::chrono::duration<double, std::micro>(stop - start).count();
}

// Nearest-rank quantile without interpolation: of 10 values, q = 0.9 gives k = 9 - 1 = 8, the
// ninth smallest. q has to be above 0 and at most 1, or k leaves the vector. The values come by
// copy because nth_element reorders them.
double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return std::nan("");
  const size_t k = static_cast<size_t>(std::ceil(q * values.size())) - 1;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(k), values.end());
  return values[k];
}

// The camera of pemko's detector for frames of `size`, as CvMat headers over its own data.
struct PemkoCamera {
  explicit PemkoCamera(cv::Size size) {
    // One focal length serves both axes and the principal point is the frame's middle: 1280 x 720
    // gives f = 1100.8 and (640, 360).
    const float f = static_cast<float>(0.86 * size.width);
    k = {f, 0, 0.5f * size.width, 0, f, 0.5f * size.height, 0, 0, 1};
    // Both headers point into k and d of this very object. A copy would still refer to the arrays
    // of the object it came from, so build the camera in place and pass it by reference.
    matrix = cvMat(3, 3, CV_32FC1, k.data());
    distortion = cvMat(1, 4, CV_32FC1, d.data());
  }
  cv::Matx33d Matx() const { return cv::Matx33d(k[0], 0, k[2], 0, k[4], k[5], 0, 0, 1); }
  std::array<float, 9> k;
  // Zeros mean no lens distortion, in line with the cv::noArray() that solvePnP gets.
  std::array<float, 4> d{};
  CvMat matrix;
  CvMat distortion;
};

// Each marker's step timed `rounds` times, marker after marker.
template <typename Item>
PoseStepTiming TimeEach(const std::string& name, const std::vector<Item>& items, int rounds,
                        const std::function<void(const Item&)>& step) {
  PoseStepTiming timing{name, {}};
  // The passes are the outer loop, so repeats of one marker lie a whole pass apart. An empty list
  // leaves no samples, and Quantile then returns NaN.
  for (int round = 0; round < rounds; ++round)
    for (const Item& item : items) {
      const Clock::time_point start = Clock::now();
      step(item);
      // The clock is read while the arguments are evaluated, before push_back runs, so growth of
      // the vector stays out of the sample.
      timing.microseconds.push_back(Microseconds(start, Clock::now()));
    }
  return timing;
}

// What a Marker is constructed from, copied by value because the detector lives only inside
// PemkoMarkers.
struct PemkoCorners {
  int id;
  std::array<CvPoint2D32f, 4> corners;
};

std::vector<PemkoCorners> PemkoMarkers(const RenderedScenario& frames, cv::Size size) {
  Detector detector;
  // The 0.86 is also PemkoCamera's factor; change both together, or the poses are solved for
  // another camera than the one used in detection.
  detector.SetResolutionAndFOV(size.width, size.height, 0.86, 400, 10);
  std::vector<PemkoCorners> found;
  for (const std::vector<cv::Mat>& sequence : frames.frames)
    for (const cv::Mat& frame : sequence) {
      // Only a header over the frame's pixels, so nothing is copied.
      IplImage image = cvIplImage(frame);
      detector.DetectMarkers(&image, false, false);
      for (const Marker& m : *detector.GetAllMarkers())
        found.push_back({m.id, {m.corners[0], m.corners[1], m.corners[2], m.corners[3]}});
    }
  return found;
}

PoseStepTiming PemkoPoseStep(const std::vector<PemkoCorners>& markers, const PemkoCamera& camera,
                             PoseSelection selection, int rounds) {
  const std::string name = std::string("pemko: marker construction, ") +
                           (selection == POSE_BEST_FIT ? "best fit" : "upright jitter");
  // Item is named because it can't be deduced from a lambda for a std::function parameter. The
  // marker dies at the end of the lambda, so its destruction is timed too.
  return TimeEach<PemkoCorners>(name, markers, rounds, [&](const PemkoCorners& m) {
    const Marker marker(m.id, m.corners.data(), &camera.matrix, &camera.distortion, selection);
  });
}

std::vector<std::vector<cv::Point2f>> ArucoMarkers(const RenderedScenario& frames) {
  const cv::Ptr<cv::aruco::Dictionary> dictionary =
      cv::aruco::getPredefinedDictionary(cv::aruco::DICT_4X4_50);
  const cv::Ptr<cv::aruco::DetectorParameters> parameters =
      cv::aruco::DetectorParameters::create();
  std::vector<std::vector<cv::Point2f>> found;
  for (const std::vector<cv::Mat>& sequence : frames.frames)
    for (const cv::Mat& frame : sequence) {
      std::vector<std::vector<cv::Point2f>> corners;
      std::vector<int> ids;
      cv::aruco::detectMarkers(frame, dictionary, corners, ids, parameters);
      // The ids are dropped, since solvePnP needs nothing but the corners.
      found.insert(found.end(), corners.begin(), corners.end());
    }
  return found;
}

PoseStepTiming ArucoPoseStep(const std::vector<std::vector<cv::Point2f>>& markers,
                             const cv::Matx33d& camera, int rounds) {
  // SOLVEPNP_IPPE_SQUARE requires these four points in exactly this order, centred on the origin
  // with z = 0. The side is 5, the same as the tag size given to AprilTag.
  const std::vector<cv::Point3f> model{{-2.5f, 2.5f, 0}, {2.5f, 2.5f, 0}, {2.5f, -2.5f, 0},
                                       {-2.5f, -2.5f, 0}};
  return TimeEach<std::vector<cv::Point2f>>(
      "aruco: cv::solvePnP, SOLVEPNP_IPPE_SQUARE", markers, rounds,
      [&](const std::vector<cv::Point2f>& corners) {
        cv::Vec3d rvec, tvec;
        cv::solvePnP(model, corners, camera, cv::noArray(), rvec, tvec, false,
                     cv::SOLVEPNP_IPPE_SQUARE);
      });
}

// AprilTag's pose step needs its own detections; they are made untimed and kept for the passes.
PoseStepTiming AprilTagPoseStep(const RenderedScenario& frames, const cv::Matx33d& camera,
                                int rounds) {
  apriltag_family_t* family = tag36h11_create();
  apriltag_detector_t* detector = apriltag_detector_create();
  apriltag_detector_add_family(detector, family);
  detector->quad_decimate = 2;
  detector->nthreads = 1;
  std::vector<zarray_t*> detections;
  // Pointers into the arrays held by `detections`, which therefore have to live until the timing
  // is done.
  std::vector<apriltag_detection_t*> tags;
  cv::Mat grey;
  for (const std::vector<cv::Mat>& sequence : frames.frames)
    for (const cv::Mat& frame : sequence) {
      cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
      // Wraps grey without a copy; the stride is the row length in bytes, which may exceed the
      // width.
      image_u8_t image{grey.cols, grey.rows, static_cast<int32_t>(grey.step), grey.data};
      detections.push_back(apriltag_detector_detect(detector, &image));
      for (int i = 0; i < zarray_size(detections.back()); ++i) {
        apriltag_detection_t* tag;
        zarray_get(detections.back(), i, &tag);
        tags.push_back(tag);
      }
    }
  PoseStepTiming timing = TimeEach<apriltag_detection_t*>(
      "apriltag: estimate_tag_pose", tags, rounds, [&](apriltag_detection_t* const& tag) {
        // The principal point moves by half a pixel, from (640, 360) to (640.5, 360.5), because
        // AprilTag puts the centre of the first pixel at 0.5 and OpenCV at 0.
        apriltag_detection_info_t info{tag,          5.0,
                                       camera(0, 0), camera(1, 1),
                                       camera(0, 2) + 0.5, camera(1, 2) + 0.5};
        apriltag_pose_t pose;
        // Allocates R and t anew on each call, so both the allocation and the release below count
        // in the sample.
        estimate_tag_pose(&info, &pose);
        // matd_destroy, which only frees the one block, is not exported by Debian's library.
        std::free(pose.R);
        std::free(pose.t);
      });
  // Released only now, as the timed step reads the tags. The detector goes before the family
  // because its destruction still touches the families added to it.
  for (zarray_t* d : detections) apriltag_detections_destroy(d);
  apriltag_detector_destroy(detector);
  tag36h11_destroy(family);
  return timing;
}

}  // namespace

std::vector<PoseStepTiming> MeasurePoseSteps(const std::map<MarkerKind, RenderedScenario>& frames,
                                             cv::Size size, int rounds) {
  const PemkoCamera camera(size);
  // Detected once for both selections, so the first two rows time the same corners. A marker kind
  // absent from `frames` makes at() throw.
  const std::vector<PemkoCorners> pemko = PemkoMarkers(frames.at(MarkerKind::Pemko), size);
  return {PemkoPoseStep(pemko, camera, POSE_BEST_FIT, rounds),
          PemkoPoseStep(pemko, camera, POSE_UPRIGHT_JITTER, rounds),
          ArucoPoseStep(ArucoMarkers(frames.at(MarkerKind::Aruco)), camera.Matx(), rounds),
          AprilTagPoseStep(frames.at(MarkerKind::AprilTag), camera.Matx(), rounds)};
}

std::string PoseStepTable(
    const std::vector<std::pair<std::string, std::vector<PoseStepTiming>>>& byScenario) {
  if (byScenario.empty()) return "";
  std::ostringstream out;
  out << "### The pose step alone, per marker\n\nmedian µs (90th percentile)\n\n| pose step |";
  for (const auto& [scenario, rows] : byScenario) out << " " << scenario << " |";
  out << "\n|---|";
  for (size_t i = 0; i < byScenario.size(); ++i) out << "---:|";
  out << "\n";
  // Row count and names come from the first scenario; the others need at least as many rows.
  for (size_t r = 0; r < byScenario.front().second.size(); ++r) {
    out << "| " << byScenario.front().second[r].name << " |";
    for (const auto& [scenario, rows] : byScenario) {
      char cell[64];
      // A median of 12.4 and a 90th percentile of 15.7 print as "12 (16)".
      std::snprintf(cell, sizeof(cell), " %.0f (%.0f) |", Quantile(rows[r].microseconds, 0.5),
                    Quantile(rows[r].microseconds, 0.9));
      out << cell;
    }
    out << "\n";
  }
  out << "\n";
  return out.str();
}

}  // namespace pemko::bench
