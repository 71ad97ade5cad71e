// Rendered frames for the detection tests, and comparisons of what the detector found with the
// renderer's exact truth.
#ifndef PEMKO_TESTS_DETECTOR_RENDERED_FRAMES_H
#define PEMKO_TESTS_DETECTOR_RENDERED_FRAMES_H

#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "pemko.h"
#include "render/background.h"
#include "render/camera.h"
#include "render/frame.h"
#include "render/pose.h"
#include "render/scene.h"

namespace pemko::test {

// The host's tracking thresholds.
constexpr double kKeepThreshold = 0.03;
constexpr double kUpdateThreshold = 0.2;

inline const render::Camera kHdCamera{1280, 720, 0.86};

// How far a found corner may lie from the true one. The contour runs through the centres of the
// outermost dark pixels, so each fitted edge lies about half a pixel inside the true edge (up to
// a pixel on nearly axis-aligned edges, whose contour points share one whole-pixel coordinate),
// and a corner moves inwards along its bisector by about 0.5 / sin(angle / 2): 1.3 pixels on
// some tilted markers.
constexpr double kCornerTolerance = 1.5;

inline render::PlacedMarker Placed(int id, const render::Camera& camera,
                                   const render::PoseLayout& layout) {
  render::PlacedMarker marker;
  marker.id = id;
  marker.pose = render::MakePose(camera, layout);
  return marker;
}

inline render::Frame RenderScene(const render::Camera& camera, const render::Scene& scene,
                                 double backgroundGrey = 128) {
  return render::RenderFrame(camera, render::GreyBackground(camera.Size(), backgroundGrey),
                             scene);
}

// A detector for the camera's frame size, with thresholds given for 1280 x 720.
inline void Configure(Detector& detector, const render::Camera& camera) {
  detector.SetResolutionAndFOV(camera.width, camera.height, camera.fov, 400, 10);
}

// Runs one detection on a copy of the frame (drawing would change it).
inline void Detect(Detector& detector, const cv::Mat& frame, bool useSegments, bool track) {
  cv::Mat image = frame.clone();
  IplImage header = cvIplImage(image);
  if (track) {
    detector.DetectTrackMarkers(&header, useSegments, kKeepThreshold, kUpdateThreshold, false);
  } else {
    detector.DetectMarkers(&header, useSegments, false);
  }
}

inline std::vector<Marker> Found(const Detector& detector) { return *detector.GetAllMarkers(); }

// Largest distance between a found corner and the true corner of the same number.
inline double CornerError(const Marker& marker, const render::MarkerTruth& truth) {
  double worst = 0;
  for (int k = 0; k < 4; ++k) {
    const double dx = marker.corners[k].x - truth.corners[k].x;
    const double dy = marker.corners[k].y - truth.corners[k].y;
    worst = std::max(worst, std::hypot(dx, dy));
  }
  return worst;
}

inline cv::Vec3d VectorOf(const CvMat* m) {
  return {cvmGet(m, 0, 0), cvmGet(m, 1, 0), cvmGet(m, 2, 0)};
}

struct PoseError {
  double rotationDegrees;  // angle of the rotation between the found and the true pose
  double distanceFraction;  // translation error over the true distance
};

inline PoseError PoseErrorOf(const Marker& marker, const render::Pose& truth) {
  cv::Matx33d found;
  cv::Rodrigues(VectorOf(marker.rotationVector), found);
  const cv::Matx33d difference = found * render::RotationOf(truth).t();
  const double cosine = std::clamp((cv::trace(difference) - 1) / 2, -1.0, 1.0);
  const double distance = cv::norm(truth.tvec);
  return {std::acos(cosine) * 180.0 / CV_PI,
          cv::norm(VectorOf(marker.translationVector) - truth.tvec) / distance};
}

// The markers found with this id.
inline std::vector<Marker> WithId(const std::vector<Marker>& markers, int id) {
  std::vector<Marker> same;
  std::copy_if(markers.begin(), markers.end(), std::back_inserter(same),
               [id](const Marker& m) { return m.id == id; });
  return same;
}

inline bool SamePose(const Marker& a, const Marker& b) {
  return VectorOf(a.rotationVector) == VectorOf(b.rotationVector) &&
         VectorOf(a.translationVector) == VectorOf(b.translationVector);
}

inline bool SameCorners(const Marker& a, const Marker& b) {
  for (int k = 0; k < 4; ++k) {
    if (a.corners[k].x != b.corners[k].x || a.corners[k].y != b.corners[k].y) return false;
  }
  return true;
}

inline std::string PathName(bool useSegments) { return useSegments ? "Segments" : "Approx"; }

}  // namespace pemko::test

#endif  // PEMKO_TESTS_DETECTOR_RENDERED_FRAMES_H
