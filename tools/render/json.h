// JSON forms of the camera, poses, patches and ground truth (nlohmann::json, found by argument
// lookup: json j = truth; truth = j.get<FrameTruth>()), and the scene files of pemko-render.
// Points are [x, y], vectors [x, y, z]; angles in degrees.
#ifndef PEMKO_TOOLS_RENDER_JSON_H
#define PEMKO_TOOLS_RENDER_JSON_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "render/camera.h"
#include "render/patch.h"
#include "render/pose.h"
#include "render/scene.h"
#include "render/truth.h"

namespace pemko::render {

void to_json(nlohmann::json& j, const Camera& camera);
void from_json(const nlohmann::json& j, Camera& camera);
void to_json(nlohmann::json& j, const Pose& pose);
void from_json(const nlohmann::json& j, Pose& pose);
void to_json(nlohmann::json& j, const PoseLayout& layout);
void from_json(const nlohmann::json& j, PoseLayout& layout);
void to_json(nlohmann::json& j, const Patch& patch);
void from_json(const nlohmann::json& j, Patch& patch);
void to_json(nlohmann::json& j, const MarkerTruth& truth);
void from_json(const nlohmann::json& j, MarkerTruth& truth);
void to_json(nlohmann::json& j, const FrameTruth& truth);
void from_json(const nlohmann::json& j, FrameTruth& truth);

// A scene file: {"frames": [{"markers": [...]}, ...]}, or {"markers": [...]} for one frame. A
// marker is {"id": 3, "rvec": [...], "tvec": [...]} or placed by what the image shows,
// {"id": 3, "centre": [x, y], "side": 120, "tiltBack": 20, "tiltSide": 0, "roll": 0}, either
// with optional "patches": [{"kind": "edge", "corner" or "highlight", "index": k,
// "fraction": f}]. On a value out of range: false and a message. Values of the wrong JSON type
// raise nlohmann's exceptions.
bool ScenesFromJson(const nlohmann::json& doc, const Camera& camera, std::vector<Scene>& scenes,
                    std::string& error);

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_JSON_H
