// The JSON Lines pemko-detect writes: a header with the settings, then one object per frame.
#ifndef PEMKO_TOOLS_DETECT_FRAME_JSON_H
#define PEMKO_TOOLS_DETECT_FRAME_JSON_H

#include <nlohmann/json.hpp>

#include "detect/frame_detector.h"
#include "detect/options.h"
#include "inputs/frame_reader.h"
#include "inputs/inputs.h"
#include "pemko.h"

namespace pemko::detect {

nlohmann::ordered_json HeaderJson(const Options& options);

// With a positive markerLength (metres) the translation also in metres, as tvec_m.
nlohmann::ordered_json MarkerJson(const Marker& marker, double markerLength);

// `index` counts the frames of the whole run. The projection matrix comes with the first frame
// of each new size.
nlohmann::ordered_json FrameJson(long index, const tools::Input& input, const tools::Frame& frame,
                                 const Detection& detection, const Detector& detector,
                                 const Options& options);

}  // namespace pemko::detect

#endif  // PEMKO_TOOLS_DETECT_FRAME_JSON_H
