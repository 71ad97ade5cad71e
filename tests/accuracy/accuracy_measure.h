// Detected markers against the rendered truth: which were found, how far their corners lie from
// the true ones, how far their poses are from the true poses, how well the square drawn from
// their OpenGL matrices covers their corners; and the figures over groups of markers.
#ifndef PEMKO_TESTS_ACCURACY_ACCURACY_MEASURE_H
#define PEMKO_TESTS_ACCURACY_ACCURACY_MEASURE_H

#include <array>
#include <functional>
#include <vector>

#include <opencv2/core.hpp>

#include "accuracy/accuracy_scenes.h"
#include "pemko.h"
#include "render/truth.h"

namespace pemko::test {

// Rotation errors above this many degrees are wrong poses (mirrored, mostly), not noise.
constexpr double kWrongPoseDegrees = 10;
// A square drawn through the OpenGL matrices within this many pixels of every detected corner
// covers its marker.
constexpr double kDrawnSquarePixels = 1.5;

struct MarkerOutcome {
  TiltKind kind;
  bool found = false;
  // Of the found marker only.
  double cornerSquaredSum = 0;    // over its four corners, square pixels
  double cornerInwardSum = 0;     // over its four corners, pixels: how far each lies from the
                                  // true one towards the marker's centre
  double rotationDegrees = 0;     // angle of the turn from the true to the solved pose
  double translationPercent = 0;  // distance of the solved from the true position, per cent of
                                  // the true distance from the camera
  double drawnSquareError = 0;    // pixels, the farthest corner of the square drawn through the
                                  // OpenGL matrices from the detected corner
  double reprojectionRms = 0;     // pixels, the marker's own reprojectionError on its corners
};

struct FrameOutcome {
  std::vector<MarkerOutcome> markers;  // one for each marker of the truth, in its order
  int strays = 0;  // detected markers that match no true one (wrong id or place)
};

// The model square's corners drawn through a column-major OpenGL projection and model-view
// (eye axes y up, z backward) onto a viewport of `size`, in image pixels with pixel centres at
// whole coordinates and y down, as the detector reports corners.
std::array<cv::Point2d, 4> DrawnSquare(const double* projection, const double* modelView,
                                       cv::Size size);

// Angle of the turn from the true pose's rotation to `rotation` (a Rodrigues vector), degrees.
double RotationErrorDegrees(const cv::Vec3d& rotation, const render::Pose& truth);

// For each true marker, the index of the detection that finds it, or -1: the detected marker of
// its id whose corners lie, on average, within a quarter of its side from the true ones in the
// same order, the nearest if several do; each detection matches one marker.
std::vector<int> MatchDetections(const render::FrameTruth& truth,
                                 const std::vector<Marker>& detected);

// The true markers matched as MatchDetections does. `projection` is the OpenGL projection the
// drawn square is measured through.
FrameOutcome Compare(const render::FrameTruth& truth, const std::vector<TiltKind>& kinds,
                     const std::vector<Marker>& detected, const double* projection,
                     cv::Size size);

struct Figures {
  int markers = 0;
  int found = 0;
  double cornerRms = 0;        // pixels, over every corner of the found markers
  double cornerInward = 0;     // pixels, mean over the same corners
  double rotationMedian = 0;   // degrees
  double rotationP90 = 0;      // degrees
  int wrongPoses = 0;          // found markers more than kWrongPoseDegrees off
  double wrongPoseMedian = 0;  // of those, degrees
  double translationMedian = 0;  // per cent of the distance
  double drawnWorst = 0;         // pixels, over the found markers
  double drawnMedian = 0;        // pixels
  int drawnCovering = 0;         // found markers whose drawn square covers them
  double reprojectionMedian = 0;  // pixels
  double reprojectionWorst = 0;   // pixels

  double FoundShare() const { return markers > 0 ? static_cast<double>(found) / markers : 0; }
  double WrongShare() const { return found > 0 ? static_cast<double>(wrongPoses) / found : 0; }
};

using MarkerFilter = std::function<bool(const MarkerOutcome&)>;

// Over the markers of every frame that pass the filter.
Figures Summarise(const std::vector<FrameOutcome>& frames, const MarkerFilter& filter);

int Strays(const std::vector<FrameOutcome>& frames);

}  // namespace pemko::test

#endif  // PEMKO_TESTS_ACCURACY_ACCURACY_MEASURE_H
