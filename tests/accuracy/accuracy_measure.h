// Detected markers against the rendered truth: which were found, how far their corners lie from
// the true ones, how far their poses are from the true poses; and the figures over many markers.
#ifndef PEMKO_TESTS_ACCURACY_ACCURACY_MEASURE_H
#define PEMKO_TESTS_ACCURACY_ACCURACY_MEASURE_H

#include <vector>

#include "accuracy/accuracy_scenes.h"
#include "pemko.h"
#include "render/truth.h"

namespace pemko::test {

struct MarkerOutcome {
  PoseFamily family;
  bool found = false;
  // Of the found marker only.
  double cornerSquaredSum = 0;    // over its four corners, square pixels
  double cornerInwardSum = 0;     // over its four corners, pixels: how far each lies from the
                                  // true one towards the marker's centre
  double rotationDegrees = 0;     // angle of the turn from the true to the solved pose
  double translationPercent = 0;  // distance of the solved from the true position, per cent of
                                  // the true distance from the camera
};

struct FrameOutcome {
  std::vector<MarkerOutcome> markers;  // one for each marker of the truth, in its order
  int strays = 0;  // detected markers that match no true one (wrong id or place)
};

// A true marker is found by the detected marker of its id whose corners lie, on average, within
// a quarter of its side from the true ones in the same order; each detection matches one marker.
FrameOutcome Compare(const render::FrameTruth& truth, const std::vector<PoseFamily>& families,
                     const std::vector<Marker>& detected);

struct PoseFigures {
  int count = 0;
  double rotationMedian = 0;
  double rotationP90 = 0;
  double translationMedian = 0;
  double translationP90 = 0;
  double flipped = 0;  // fraction with a rotation error above 10 degrees
  double flippedRotationMedian = 0;  // of those, degrees
  double unflippedRotationP90 = 0;   // of the others, degrees
};

struct Figures {
  int markers = 0;
  double found = 0;       // fraction
  double foundIn[kPoseFamilies] = {};  // fraction of each family's markers
  double cornerRms = 0;   // pixels, over every corner of the found markers
  double cornerInward = 0;  // pixels, mean over the same corners
  int strays = 0;
  PoseFigures pose[kPoseFamilies];
};

Figures Summarise(const std::vector<FrameOutcome>& frames);

}  // namespace pemko::test

#endif  // PEMKO_TESTS_ACCURACY_ACCURACY_MEASURE_H
