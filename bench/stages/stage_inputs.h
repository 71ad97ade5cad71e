// What each stage of a detection receives, prepared once per frame by running the stages
// before it, so that every benchmark case times one stage alone on real inputs. The stages are
// called with the arguments that a detector configured by SetResolutionAndFOV(width, height,
// 0.86, 400, 10) passes them.
#ifndef PEMKO_BENCH_STAGES_STAGE_INPUTS_H
#define PEMKO_BENCH_STAGES_STAGE_INPUTS_H

#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>

#include <array>
#include <vector>

#include "pemko.h"

namespace pemko::bench {

struct DecodedQuad {
  int id;
  std::array<CvPoint2D32f, 4> corners;  // marker order
  Quad quad;                            // the quad the corners are from, unrefined
  Detector::EdgeOrientation top;        // the quad's edge that is the marker's top
};

struct StageFrame {
  cv::Mat bgr;
  cv::Mat grey;
  cv::Mat binary;  // the adaptive threshold, before contour extraction overwrites it
  std::vector<CvSeq*> contours;      // every contour
  std::vector<CvSeq*> large;         // those that pass the area test of the segment path
  std::vector<CvSeq*> segments;      // per large contour
  std::vector<std::vector<int>> pruned;  // per large contour, before assembly extends it
  std::vector<Quad> quads;           // as assembled, before refinement
  std::vector<Quad> refined;         // refined and turned clockwise
  std::vector<Quad> approximated;    // the approximation path's quads, refined and clockwise
  std::vector<DecodedQuad> decoded;  // segment-path quads whose code reads
};

// The segment-path stages in the detector's settings, for frames of one size.
struct StageSettings {
  cv::Size size;
  double maxSegmentDeviation;
  double shortSegmentLength;
  double shortSegmentMergeAngle = 45;
  double longSegmentMergeAngle = 15;
  int codeCellSize = 10;
  std::array<float, 9> cameraMatrix;
  std::array<float, 4> distortion{};
};

// Owns the storage in which the prepared contours and segment lists live.
class StageInputs {
 public:
  StageInputs(cv::Size size, int markers);
  ~StageInputs();
  StageInputs(const StageInputs&) = delete;
  StageInputs& operator=(const StageInputs&) = delete;

  const StageSettings& settings() const { return settings_; }
  const std::vector<StageFrame>& frames() const { return frames_; }
  // Sets Quad::minQuadArea and Quad::minQuadEdgeLength for this frame size.
  void ApplyQuadThresholds() const;
  CvMemStorage* storage() const { return storage_; }

 private:
  StageSettings settings_;
  CvMemStorage* storage_;
  std::vector<StageFrame> frames_;
};

// Prepared inputs for a frame size and marker count, made on first use and kept.
const StageInputs& InputsFor(cv::Size size, int markers);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_STAGES_STAGE_INPUTS_H
