/*
 * Turns settings, frames and markers into JSON objects whose keys keep the order in which they are
 * added. HeaderJson needs only the options. FrameJson combines where a frame came from, its
 * Detection and the markers the detector holds at that moment, so it has to be called after that
 * frame's Detect and before the next one. It builds each entry of its marker list with MarkerJson.
 */
#include "detect/frame_json.h"

#include <cmath>
#include <vector>

namespace pemko::detect {

namespace {

using json = nlohmann::ordered_json;

// Reads the data as floats without checking: `m` must be CV_32F with its three values one after
// the other.
json Vector3(const CvMat* m) { return json::array({m->data.fl[0], m->data.fl[1], m->data.fl[2]}); }

json Matrix16(const double* m) { return json(std::vector<double>(m, m + 16)); }

void AddSource(json& line, const tools::Input& input, const tools::Frame& frame) {
  switch (input.kind) {
    case tools::InputKind::kImage:
    case tools::InputKind::kFolder:
      line["file"] = frame.file;
      break;
    case tools::InputKind::kVideo:
      line["file"] = frame.file;
      line["position"] = frame.position;
      break;
    case tools::InputKind::kCamera:
      line["camera"] = input.camera;
      line["position"] = frame.position;
      break;
  }
}

}  // namespace

// A missing calibration file or marker length is written as null, which is what json() makes, so
// the header has the same keys in every run.
json HeaderJson(const Options& options) {
  return {
      {"type", "header"},
      {"tool", kTool},
      {"version", PEMKO_VERSION},
      {"path", UsesSegments(options) ? "segments" : "approx"},
      // Always a string: "on", "off", or the default's "videos and cameras".
      {"track", options.track ? (*options.track ? "on" : "off") : "videos and cameras"},
      {"fov", options.fov},
      {"calibration", options.calibrationFile.empty() ? json() : json(options.calibrationFile)},
      {"marker_length", options.markerLength > 0 ? json(options.markerLength) : json()},
      {"refine_corners", options.refineCorners},
      {"min_quad_area", options.minQuadArea},
      {"min_quad_edge_length", options.minQuadEdgeLength},
      {"keep_threshold", options.keepThreshold},
      {"update_threshold", options.updateThreshold},
      {"znear", options.zNear},
      {"zfar", options.zFar},
  };
}

json MarkerJson(const Marker& marker, double markerLength) {
  json corners = json::array();
  for (const CvPoint2D32f& corner : marker.corners) corners.push_back({corner.x, corner.y});
  double modelView[16];
  marker.GetOpenGlMatrix(modelView, false);
  json j{
      {"id", marker.id},
      {"state", marker.state},
      {"corners", corners},
      {"rvec", Vector3(marker.rotationVector)},
      {"tvec", Vector3(marker.translationVector)},
  };
  // Added between tvec and modelview because the position of the key in the line follows the order
  // of insertion.
  if (markerLength > 0) {
    j["tvec_m"] = tools::TranslationInMetres(marker.translationVector->data.fl, markerLength);
  }
  j["modelview"] = Matrix16(modelView);
  return j;
}

json FrameJson(long index, const tools::Input& input, const tools::Frame& frame,
               const Detection& detection, const Detector& detector, const Options& options) {
  json line{{"type", "frame"}, {"index", index}};
  AddSource(line, input, frame);
  if (frame.truncated) line["truncated"] = true;
  line["width"] = frame.image.cols;
  line["height"] = frame.image.rows;
  line["tracked"] = detection.tracked;
  // Rounds to whole microseconds: 2.41372 ms becomes 2413.72, then 2414, then 2.414.
  line["ms"] = std::round(detection.milliseconds * 1000) / 1000;
  if (detection.retargeted) {
    double projection[16];
    detector.GetOpenGlProjectionMtx(projection, options.zNear, options.zFar);
    line["projection"] = Matrix16(projection);
  }
  // An explicit array, so that a frame without markers gives [] and not null.
  json markers = json::array();
  for (const Marker& marker : *detector.GetAllMarkers()) {
    markers.push_back(MarkerJson(marker, options.markerLength));
  }
  line["markers"] = markers;
  return line;
}

}  // namespace pemko::detect
