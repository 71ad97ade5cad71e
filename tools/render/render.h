// pemko::render: frames with exact ground truth for the tests, benchmarks and tools of pemko.
//
//   Camera camera{640, 480, 0.86};
//   Scene scene;
//   scene.markers.push_back({3, MakePose(camera, {{320, 240}, 120, 20, 0, 0}), {}});
//   Frame frame = RenderFrame(camera, MakeBackground(camera.Size(), {}), scene);
//   // frame.image: 8-bit BGR; frame.truth.markers[0].corners: exact, library corner order.
#ifndef PEMKO_TOOLS_RENDER_RENDER_H
#define PEMKO_TOOLS_RENDER_RENDER_H

#include "render/background.h"
#include "render/camera.h"
#include "render/cell_grid.h"
#include "render/coverage.h"
#include "render/degradations.h"
#include "render/frame.h"
#include "render/highlight.h"
#include "render/json.h"
#include "render/marker_image.h"
#include "render/marker_layout.h"
#include "render/patch.h"
#include "render/pose.h"
#include "render/projection.h"
#include "render/random.h"
#include "render/random_pose.h"
#include "render/scene.h"
#include "render/scene_render.h"
#include "render/sequence.h"
#include "render/truth.h"

#endif  // PEMKO_TOOLS_RENDER_RENDER_H
