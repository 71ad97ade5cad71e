// The scenes pemko-render draws: from a scene file or placed at random, with the hidden parts
// that the options ask for.
#ifndef PEMKO_TOOLS_RENDER_CLI_SCENE_SOURCE_H
#define PEMKO_TOOLS_RENDER_CLI_SCENE_SOURCE_H

#include <string>
#include <vector>

#include "render-cli/render_options.h"
#include "render/camera.h"
#include "render/scene.h"

namespace pemko::tools {

// The camera from the options, or from the scene file where the command line does not set it.
bool CameraFor(const RenderOptions& options, const CLI::App& app, render::Camera& camera,
               std::string& error);

// The camera of options.calibration, at its image size when the command line gives none; false
// and one line when the file cannot be read or its size differs from --width and --height.
bool CalibratedCamera(const RenderOptions& options, const CLI::App& app, render::Camera& camera,
                      std::string& error);

bool BuildScenes(const RenderOptions& options, const render::Camera& camera,
                 std::vector<render::Scene>& scenes, std::string& error);

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_RENDER_CLI_SCENE_SOURCE_H
