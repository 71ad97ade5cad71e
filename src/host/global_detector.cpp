#include "host/global_detector.h"

#include <cstring>

#include "detector/frame_limits.h"
#include "host/host_frame.h"
#include "host/host_output.h"
#include "pemko.h"

namespace pemko {

namespace {

// Focal length in image widths, and the quad thresholds for a 1280 x 720 frame.
constexpr double kFocalFactor = 0.86;
constexpr double kMinQuadArea = 400;
constexpr double kMinQuadEdgeLength = 10;
constexpr double kKeepThreshold = 0.03;
constexpr double kUpdateThreshold = 0.2;

struct FrameSize {
  int width = 0;
  int height = 0;

  bool operator==(const FrameSize& other) const {
    return width == other.width && height == other.height;
  }
  bool operator!=(const FrameSize& other) const { return !(*this == other); }
};

struct HostState {
  Detector detector;
  bool sized = false;  // init has been called
  FrameSize frameSize;
  // Whether, and for which size, the detector's camera model and working images were made.
  bool configured = false;
  FrameSize configuredSize;
  HostFrame frame;
};

// Constructed when the library is loaded, destroyed when it is unloaded.
HostState state;

void ConfigureDetector(const FrameSize& size) {
  // A failed re-targeting leaves the detector without its working images; until a later attempt
  // succeeds it must count as unconfigured.
  state.configured = false;
  state.detector.SetResolutionAndFOV(size.width, size.height, kFocalFactor, kMinQuadArea,
                                     kMinQuadEdgeLength);
  state.configured = detail::IsAcceptedFrameSize(size.width, size.height);
  state.configuredSize = size;
}

}  // namespace

void InitHost(int width, int height) {
  state.frameSize = {width, height};
  state.sized = true;
  if (!state.configured) ConfigureDetector(state.frameSize);
}

void ProcessHostFrame(const void* pixels, void* out) {
  std::memset(out, 0, kHostOutputBytes);
  // A refused size leaves the detector unconfigured and the frame unread.
  if (!state.sized || pixels == nullptr ||
      !detail::IsAcceptedFrameSize(state.frameSize.width, state.frameSize.height))
    return;
  // The markers of a frame of another size are no guide to this one: the first frame after a
  // re-targeting is detected without tracking.
  const bool retargeted = !state.configured || state.configuredSize != state.frameSize;
  if (retargeted) ConfigureDetector(state.frameSize);
  IplImage* image = state.frame.Convert(pixels, state.frameSize.width, state.frameSize.height);
  if (retargeted) {
    state.detector.DetectMarkers(image, false, false);
  } else {
    state.detector.DetectTrackMarkers(image, false, kKeepThreshold, kUpdateThreshold, false);
  }
  WriteHostRecords(state.detector, out);
}

}  // namespace pemko
