/*
 * Turns cameras, poses, patches and truths into JSON and back, and reads scene files into Scene
 * objects. ScenesFromJson walks the frames and hands each marker entry to MarkerFromJson, which
 * checks ranges and settles the pose, either read directly or computed from a layout and the
 * camera. The larger conversions are built from the smaller ones, so a frame's truth reaches its
 * patches through the marker overload. A missing required key raises nlohmann's exception, whereas
 * a range error comes back as false with a message.
 */
#include "render/json.h"

namespace pemko::render {
namespace {

using nlohmann::json;

json Point(const cv::Point2d& p) { return {p.x, p.y}; }
cv::Point2d PointFrom(const json& j) { return {j.at(0).get<double>(), j.at(1).get<double>()}; }
json Vector(const cv::Vec3d& v) { return {v[0], v[1], v[2]}; }
cv::Vec3d VectorFrom(const json& j) {
  return {j.at(0).get<double>(), j.at(1).get<double>(), j.at(2).get<double>()};
}

bool MarkerFromJson(const json& j, const Camera& camera, PlacedMarker& marker,
                    std::string& error) {
  marker.id = j.at("id").get<int>();
  if (marker.id < 0 || marker.id >= kMarkerIds) {
    error = "marker id " + std::to_string(marker.id) + " is not in 0..7";
    return false;
  }
  // An explicit pose wins: when rvec is present, centre, side and the angles are ignored. A marker
  // written by the truth overload therefore loads as a scene marker too, its side key unread.
  if (j.contains("rvec")) {
    marker.pose = j.get<Pose>();
  } else {
    const PoseLayout layout = j.get<PoseLayout>();
    // Written as a negated comparison so that NaN fails too. The side becomes a divisor in
    // PlacePose, where 5 model units at fx = 1000 and side = 100 give a depth of 50.
    if (!(layout.side > 0)) {
      error = "marker side must be positive";
      return false;
    }
    marker.pose = MakePose(camera, layout);
  }
  // The names are checked on the raw JSON because PatchKindNamed reads an unknown one as Edge, so
  // after the conversion below a misspelt kind could no longer be told apart.
  for (const json& patch : j.value("patches", json::array())) {
    const std::string kind = patch.at("kind").get<std::string>();
    if (kind != "edge" && kind != "corner" && kind != "highlight") {
      error = "a patch kind is \"edge\", \"corner\" or \"highlight\", not \"" + kind + "\"";
      return false;
    }
  }
  marker.patches = j.value("patches", std::vector<Patch>{});
  for (const Patch& patch : marker.patches) {
    if (patch.index < 0 || patch.index > 3 || !(patch.fraction >= 0 && patch.fraction <= 1)) {
      error = "a patch needs an index in 0..3 and a fraction in [0, 1]";
      return false;
    }
  }
  return true;
}

}  // namespace

void to_json(json& j, const Camera& camera) {
  j = {{"width", camera.width},
       {"height", camera.height},
       {"fov", camera.fov},
       {"focal", camera.Focal()},
       {"principal", Point(camera.PrincipalPoint())}};
  if (camera.Calibrated()) {
    j["fx"] = camera.fx;
    j["fy"] = camera.fy;
    j["distortion"] = camera.distortion;
  }
}

void from_json(const json& j, Camera& camera) {
  camera.width = j.at("width").get<int>();
  camera.height = j.at("height").get<int>();
  camera.fov = j.value("fov", Camera{}.fov);
  // fx marks a calibrated camera and makes fy and principal required. Without it principal is
  // ignored, although to_json writes it for every camera, and the calibration fields keep the
  // values they had.
  if (j.contains("fx")) {
    camera.fx = j.at("fx").get<double>();
    camera.fy = j.at("fy").get<double>();
    const cv::Point2d principal = PointFrom(j.at("principal"));
    camera.cx = principal.x;
    camera.cy = principal.y;
    camera.distortion = j.value("distortion", std::vector<double>{});
  }
}

void to_json(json& j, const Pose& pose) {
  j = {{"rvec", Vector(pose.rvec)}, {"tvec", Vector(pose.tvec)}};
}

void from_json(const json& j, Pose& pose) {
  pose.rvec = VectorFrom(j.at("rvec"));
  pose.tvec = VectorFrom(j.at("tvec"));
}

void to_json(json& j, const PoseLayout& layout) {
  j = {{"centre", Point(layout.centre)}, {"side", layout.side},       {"tiltBack", layout.tiltBack},
       {"tiltSide", layout.tiltSide},    {"roll", layout.roll}};
}

void from_json(const json& j, PoseLayout& layout) {
  const PoseLayout defaults;
  layout.centre = PointFrom(j.at("centre"));
  layout.side = j.value("side", defaults.side);
  layout.tiltBack = j.value("tiltBack", defaults.tiltBack);
  layout.tiltSide = j.value("tiltSide", defaults.tiltSide);
  layout.roll = j.value("roll", defaults.roll);
}

const char* PatchKindName(PatchKind kind) {
  switch (kind) {
    case PatchKind::Corner:
      return "corner";
    case PatchKind::Highlight:
      return "highlight";
    case PatchKind::Edge:
      break;
  }
  return "edge";
}

PatchKind PatchKindNamed(const std::string& name) {
  if (name == "corner") return PatchKind::Corner;
  if (name == "highlight") return PatchKind::Highlight;
  return PatchKind::Edge;
}

void to_json(json& j, const Patch& patch) {
  j = {{"kind", PatchKindName(patch.kind)},
       {"index", patch.index},
       {"fraction", patch.fraction}};
}

void from_json(const json& j, Patch& patch) {
  patch.kind = PatchKindNamed(j.at("kind").get<std::string>());
  patch.index = j.at("index").get<int>();
  patch.fraction = j.value("fraction", Patch{}.fraction);
}

void to_json(json& j, const MarkerTruth& truth) {
  json corners = json::array();
  for (const cv::Point2d& corner : truth.corners) corners.push_back(Point(corner));
  j = {{"id", truth.id},
       {"corners", corners},
       {"rvec", Vector(truth.pose.rvec)},
       {"tvec", Vector(truth.pose.tvec)},
       {"side", truth.sidePixels},
       {"tilt", truth.tiltDegrees},
       {"patches", truth.patches}};
}

void from_json(const json& j, MarkerTruth& truth) {
  truth.id = j.at("id").get<int>();
  const json& corners = j.at("corners");
  // Fewer than four corners raise an exception from at(); further ones are ignored.
  for (int k = 0; k < 4; ++k) truth.corners[k] = PointFrom(corners.at(k));
  // rvec and tvec sit beside the other keys, so the Pose overload reads this same object.
  truth.pose = j.get<Pose>();
  truth.sidePixels = j.at("side").get<double>();
  truth.tiltDegrees = j.at("tilt").get<double>();
  truth.patches = j.value("patches", std::vector<Patch>{});
}

void to_json(json& j, const FrameTruth& truth) { j = {{"markers", truth.markers}}; }

void from_json(const json& j, FrameTruth& truth) {
  truth.markers = j.at("markers").get<std::vector<MarkerTruth>>();
}

// On a false return, scenes still holds the frames completed before the faulty one.
bool ScenesFromJson(const json& doc, const Camera& camera, std::vector<Scene>& scenes,
                    std::string& error) {
  scenes.clear();
  // A document without frames is wrapped as the one element of an array, so the same loop serves
  // both forms.
  const json frames = doc.contains("frames") ? doc.at("frames") : json::array({doc});
  for (const json& frame : frames) {
    Scene scene;
    for (const json& entry : frame.at("markers")) {
      PlacedMarker marker;
      if (!MarkerFromJson(entry, camera, marker, error)) return false;
      scene.markers.push_back(marker);
    }
    scenes.push_back(scene);
  }
  // Reached by an empty frames array; a frame with an empty markers array still counts as a scene.
  if (scenes.empty()) {
    error = "the scene file has no frames";
    return false;
  }
  return true;
}

}  // namespace pemko::render
