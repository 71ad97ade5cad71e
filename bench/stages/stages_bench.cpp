// The stages of a detection one by one, on the inputs that the stages before them produce for
// clean rendered frames (see stage_inputs.h). Linked against the static twin of the library so
// that the internal steps of code reading can be called alone.
#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "detector/candidates/candidates.h"
#include "detector/candidates/contour_bounds.h"
#include "detector/candidates/grey_conversion.h"
#include "detector/candidates/local_mean_threshold.h"
#include "detector/decoding/code_image_warp.h"
#include "detector/decoding/decoding.h"
#include "marker/marker_access.h"
#include "marker/pose_selection.h"
#include "pemko.h"
#include "stages/stage_inputs.h"
#include "support/detector_access.h"

namespace {

using namespace pemko;
using namespace pemko::bench;

const cv::Size kSizes[] = {{640, 480}, {1280, 720}, {1920, 1080}};
const int kMarkerCounts[] = {1, 4, 10};

// Runs `stage` on frame after frame; counters give the items the stage saw per frame.
template <typename Stage>
void EachFrame(benchmark::State& state, const StageInputs& inputs, Stage stage) {
  const std::vector<StageFrame>& frames = inputs.frames();
  size_t f = 0;
  for (auto _ : state) {
    stage(frames[f]);
    f = (f + 1) % frames.size();
  }
}

// The grey conversion `convert(frame, grey)` alone on every frame.
template <typename Convert>
void GreyWith(benchmark::State& state, const StageInputs& inputs, Convert convert) {
  cv::Mat greyImage(inputs.settings().size, CV_8UC1);
  CvMat grey = cvMat(greyImage);
  EachFrame(state, inputs, [&](const StageFrame& frame) {
    IplImage image = cvIplImage(frame.bgr);
    convert(&image, &grey);
  });
}

// The detector's grey conversion.
void Grey(benchmark::State& state, const StageInputs& inputs) {
  GreyWith(state, inputs, detail::FrameToGrey);
}

// OpenCV's conversion that it replaces, giving the same image.
void OpenCvGrey(benchmark::State& state, const StageInputs& inputs) {
  GreyWith(state, inputs,
           [](const IplImage* frame, CvMat* grey) { cvCvtColor(frame, grey, CV_BGR2GRAY); });
}

// Grey conversion and the threshold `threshold(grey, binary)` on every frame.
template <typename Threshold>
void GreyAndThresholdWith(benchmark::State& state, const StageInputs& inputs, Threshold threshold) {
  cv::Mat greyImage(inputs.settings().size, CV_8UC1), binaryImage(inputs.settings().size, CV_8UC1);
  CvMat grey = cvMat(greyImage), binary = cvMat(binaryImage);
  EachFrame(state, inputs, [&](const StageFrame& frame) {
    IplImage image = cvIplImage(frame.bgr);
    cvCvtColor(&image, &grey, CV_BGR2GRAY);
    threshold(&grey, &binary);
  });
}

void GreyAndThreshold(benchmark::State& state, const StageInputs& inputs) {
  detail::ThresholdBuffers buffers;
  GreyAndThresholdWith(state, inputs, [&](const CvMat* grey, CvMat* binary) {
    detail::ThresholdBelowLocalMean(grey, binary, 31, 5, buffers);
  });
}

// The same threshold in bands of rows on OpenCV's thread pool, as the detector's option has it.
void BandedGreyAndThreshold(benchmark::State& state, const StageInputs& inputs) {
  GreyAndThresholdWith(state, inputs, [](const CvMat* grey, CvMat* binary) {
    detail::ThresholdBelowLocalMeanInBands(grey, binary, 31, 5);
  });
}

// OpenCV's threshold that the library's replaces, giving the same image.
void OpenCvGreyAndThreshold(benchmark::State& state, const StageInputs& inputs) {
  GreyAndThresholdWith(state, inputs, [](const CvMat* grey, CvMat* binary) {
    cvAdaptiveThreshold(grey, binary, 255, CV_ADAPTIVE_THRESH_MEAN_C, CV_THRESH_BINARY_INV, 31, 5);
  });
}

// The contour search `search(binary, storage)` on a fresh copy of every frame's binary image.
template <typename Search>
void ContoursWith(benchmark::State& state, const StageInputs& inputs, Search search) {
  cv::Mat scratch(inputs.settings().size, CV_8UC1);
  CvMat binary = cvMat(scratch);
  CvMemStorage* storage = cvCreateMemStorage(0);
  EachFrame(state, inputs, [&](const StageFrame& frame) {
    state.PauseTiming();
    frame.binary.copyTo(scratch);
    state.ResumeTiming();
    search(&binary, storage);
    cvClearMemStorage(storage);
  });
  cvReleaseMemStorage(&storage);
  state.counters["contours"] = static_cast<double>(inputs.frames()[0].contours.size());
}

// The library's contour search: every contour traced, those too small for a quad dropped as
// they come.
void Contours(benchmark::State& state, const StageInputs& inputs) {
  std::vector<CvPoint> points;
  ContoursWith(state, inputs, [&](CvMat* binary, CvMemStorage* storage) {
    detail::FindContoursThatCanHoldAQuad(binary, storage, Quad::minQuadArea, points);
  });
}

// cvFindContours keeping every contour, as the floor times it.
void OpenCvContours(benchmark::State& state, const StageInputs& inputs) {
  ContoursWith(state, inputs, [](CvMat* binary, CvMemStorage* storage) {
    CvSeq* first = nullptr;
    cvFindContours(binary, storage, &first, sizeof(CvContour), CV_RETR_LIST, CV_CHAIN_APPROX_NONE,
                   cvPoint(0, 0));
  });
}

// The approximation path on every contour: the bounding-box test, and for the contours that
// pass it the contour length, the polygon approximation, its tests and the quad.
void Approximation(benchmark::State& state, const StageInputs& inputs) {
  CvMemStorage* storage = cvCreateMemStorage(0);
  CvSeq* quads = cvCreateSeq(0, sizeof(CvSeq), sizeof(Quad), storage);
  detail::Workspace workspace;
  const detail::QuadThresholds thresholds = detail::ClassWideQuadThresholds();
  EachFrame(state, inputs, [&](const StageFrame& frame) {
    cvClearSeq(quads);
    for (CvSeq* contour : frame.contours)
      if (detail::BoundingBoxCanHold(contour, thresholds.minArea))
        detail::AppendApproximatedQuad(contour, quads, thresholds, workspace);
  });
  cvReleaseMemStorage(&storage);
  state.counters["quads"] = static_cast<double>(inputs.frames()[0].approximated.size());
}

// The segment path's area tests on every contour, and segmentation of those that pass.
void Segmentation(benchmark::State& state, const StageInputs& inputs) {
  CvMemStorage* storage = cvCreateMemStorage(0);
  CvSeq* segments = cvCreateSeq(0, sizeof(CvSeq), sizeof(int), storage);
  const double deviation = inputs.settings().maxSegmentDeviation;
  EachFrame(state, inputs, [&](const StageFrame& frame) {
    for (CvSeq* contour : frame.contours) {
      if (!detail::BoundingBoxCanHold(contour, Quad::minQuadArea)) continue;
      if (cvContourArea(contour, CV_WHOLE_SEQ, 0) <= Quad::minQuadArea) continue;
      FindLineSegmentsInContour(contour, segments, deviation);
    }
  });
  cvReleaseMemStorage(&storage);
  state.counters["segmented"] = static_cast<double>(inputs.frames()[0].large.size());
}

void Pruning(benchmark::State& state, const StageInputs& inputs) {
  CvMemStorage* storage = cvCreateMemStorage(0);
  CvSeq* pruned = cvCreateSeq(0, sizeof(CvSeq), sizeof(int), storage);
  const StageSettings& s = inputs.settings();
  EachFrame(state, inputs, [&](const StageFrame& frame) {
    for (size_t i = 0; i < frame.large.size(); ++i)
      RemoveUnnecessarySegments(frame.large[i], frame.segments[i], pruned, s.shortSegmentLength,
                                s.shortSegmentMergeAngle, s.longSegmentMergeAngle);
  });
  cvReleaseMemStorage(&storage);
}

// Assembly extends the segment list it is given, so each call gets a fresh copy.
void Assembly(benchmark::State& state, const StageInputs& inputs) {
  CvMemStorage* storage = cvCreateMemStorage(0);
  CvSeq* pruned = cvCreateSeq(0, sizeof(CvSeq), sizeof(int), storage);
  CvSeq* quads = cvCreateSeq(0, sizeof(CvSeq), sizeof(Quad), storage);
  const CvPoint imageSize = cvPoint(inputs.settings().size.width, inputs.settings().size.height);
  EachFrame(state, inputs, [&](const StageFrame& frame) {
    cvClearSeq(quads);
    for (size_t i = 0; i < frame.large.size(); ++i) {
      cvClearSeq(pruned);
      if (!frame.pruned[i].empty())
        cvSeqPushMulti(pruned, frame.pruned[i].data(), static_cast<int>(frame.pruned[i].size()));
      FindQuads(frame.large[i], pruned, quads, imageSize);
    }
  });
  cvReleaseMemStorage(&storage);
  state.counters["quads"] = static_cast<double>(inputs.frames()[0].quads.size());
}

void Refinement(benchmark::State& state, const StageInputs& inputs) {
  std::vector<Quad> quads;
  EachFrame(state, inputs, [&](const StageFrame& frame) {
    quads.assign(frame.quads.begin(), frame.quads.end());
    for (Quad& quad : quads) {
      quad.RefineEdges();
      quad.OrderCorners(true);
    }
    benchmark::DoNotOptimize(quads.data());
  });
}

// Reads the code under every quad that `quadsOf` gives for a frame.
template <typename Quads>
void CodeReading(benchmark::State& state, const StageInputs& inputs, Quads quadsOf) {
  const int cell = inputs.settings().codeCellSize;
  IplImage* codeImage = cvCreateImage(cvSize(9 * cell, 9 * cell), IPL_DEPTH_8U, 1);
  const float s = static_cast<float>(9 * cell);
  const CvPoint2D32f codeCorners[4] = {{0, 0}, {s, 0}, {s, s}, {0, s}};
  // The detector's own orientation repair and code match; they read none of its state.
  const Detector reader;
  EachFrame(state, inputs, [&](const StageFrame& frame) {
    CvMat grey = cvMat(frame.grey);
    for (const Quad& quad : quadsOf(frame)) {
      CvPoint2D32f points[4];
      for (int k = 0; k < 4; ++k) points[k] = quad.GetCorner(k)->point;
      bool grid[5][5];
      detail::ReadCodeGrid(&grey, points, codeImage, codeCorners, cell, grid);
      detail::EdgeOrientations edges = detail::ReadEdgeOrientations(grid);
      if (!detail::CheckOrientationValidityAndCorrect(reader, edges.top, edges.right, edges.bottom,
                                                      edges.left))
        continue;
      const int id = detail::ReadCodeAndCheckValidity(reader, grid, edges.top);
      if (id < 0) continue;
      CvPoint2D32f corners[4];
      detail::MarkerCornersFromQuad(points, edges.top, corners);
      benchmark::DoNotOptimize(corners);
    }
  });
  cvReleaseImage(&codeImage);
  state.counters["quads"] = static_cast<double>(quadsOf(inputs.frames()[0]).size());
}

void CodeReadingSegments(benchmark::State& state, const StageInputs& inputs) {
  CodeReading(state, inputs, [](const StageFrame& f) -> const std::vector<Quad>& {
    return f.refined;
  });
}

void CodeReadingApproximation(benchmark::State& state, const StageInputs& inputs) {
  CodeReading(state, inputs, [](const StageFrame& f) -> const std::vector<Quad>& {
    return f.approximated;
  });
}

// The code-image warp alone, per candidate quad of the segment path: OpenCV's, and ours after a
// check that it gives the same code image for every quad of the first frame.
cv::Matx33f CodeImageTransform(const Quad& quad, const CvPoint2D32f codeCorners[4]) {
  CvPoint2D32f points[4];
  for (int k = 0; k < 4; ++k) points[k] = quad.GetCorner(k)->point;
  cv::Matx33f transform;
  CvMat header = cvMat(3, 3, CV_32FC1, transform.val);
  cvGetPerspectiveTransform(points, codeCorners, &header);
  return transform;
}

void WarpByOpenCv(const cv::Mat& grey, cv::Mat& code, const cv::Matx33f& transform) {
  CvMat source = cvMat(grey);
  IplImage target = cvIplImage(code);
  cv::Matx33f copy = transform;
  CvMat header = cvMat(3, 3, CV_32FC1, copy.val);
  cvWarpPerspective(&source, &target, &header, CV_INTER_LINEAR + CV_WARP_FILL_OUTLIERS,
                    cvScalarAll(0));
}

template <typename Warp>
void CodeImageWarp(benchmark::State& state, const StageInputs& inputs, Warp warp) {
  const int side = 9 * inputs.settings().codeCellSize;
  const float s = static_cast<float>(side);
  const CvPoint2D32f codeCorners[4] = {{0, 0}, {s, 0}, {s, s}, {0, s}};
  std::vector<std::vector<cv::Matx33f>> transforms;
  for (const StageFrame& frame : inputs.frames()) {
    transforms.emplace_back();
    for (const Quad& quad : frame.refined)
      transforms.back().push_back(CodeImageTransform(quad, codeCorners));
  }
  cv::Mat codeImage(side, side, CV_8UC1);
  cv::Mat expected(side, side, CV_8UC1);
  const StageFrame& first = inputs.frames()[0];
  for (const cv::Matx33f& transform : transforms[0]) {
    WarpByOpenCv(first.grey, expected, transform);
    warp(first.grey, codeImage, transform);
    if (cv::norm(expected, codeImage, cv::NORM_INF) != 0) {
      state.SkipWithError("the warp differs from cv::warpPerspective");
      return;
    }
  }
  size_t f = 0;
  int64_t warps = 0;
  for (auto _ : state) {
    for (const cv::Matx33f& transform : transforms[f])
      warp(inputs.frames()[f].grey, codeImage, transform);
    warps += static_cast<int64_t>(transforms[f].size());
    benchmark::DoNotOptimize(codeImage.data);
    f = (f + 1) % transforms.size();
  }
  state.SetItemsProcessed(warps);
  state.counters["quads"] = static_cast<double>(transforms[0].size());
}

void CodeImageWarpOpenCv(benchmark::State& state, const StageInputs& inputs) {
  CodeImageWarp(state, inputs, WarpByOpenCv);
}

#if PEMKO_WARP_EXACT
void CodeImageWarpOwn(benchmark::State& state, const StageInputs& inputs) {
  CodeImageWarp(state, inputs, [](const cv::Mat& grey, cv::Mat& code, const cv::Matx33f& t) {
    benchmark::DoNotOptimize(detail::WarpPerspectiveBilinear(grey, code, t));
  });
}
#endif

struct Camera {
  explicit Camera(const StageSettings& s) : k(s.cameraMatrix), d(s.distortion) {
    matrix = cvMat(3, 3, CV_32FC1, k.data());
    distortion = cvMat(1, 4, CV_32FC1, d.data());
  }
  std::array<float, 9> k;
  std::array<float, 4> d;
  CvMat matrix;
  CvMat distortion;
};

// Markers made from the decoded corners, as a caller's own corners (exact).
void Pose(benchmark::State& state, const StageInputs& inputs) {
  Camera camera(inputs.settings());
  EachFrame(state, inputs, [&](const StageFrame& frame) {
    for (const DecodedQuad& d : frame.decoded) {
      const Marker marker = detail::MarkerAccess::Make(d.id, d.corners.data(), &camera.matrix,
                                                       &camera.distortion, POSE_BEST_FIT, nullptr);
      benchmark::DoNotOptimize(marker.translationVector);
    }
  });
  state.counters["markers"] = static_cast<double>(inputs.frames()[0].decoded.size());
}

// As the detector makes markers from unrefined corners: the quad refined on the grey frame for
// the pose's rotation, the translation fitted to the unrefined corners.
void PoseOnUnrefinedCorners(benchmark::State& state, const StageInputs& inputs) {
  Camera camera(inputs.settings());
  EachFrame(state, inputs, [&](const StageFrame& frame) {
    CvMat grey = cvMat(frame.grey);
    for (const DecodedQuad& d : frame.decoded) {
      Quad refined = d.quad;
      refined.RefineCornersOnImage(&grey, &camera.matrix, &camera.distortion);
      CvPoint2D32f traced[4];
      CvPoint2D32f points[4];
      for (int k = 0; k < 4; ++k) {
        traced[k] = d.quad.GetCorner(k)->point;
        points[k] = refined.GetCorner(k)->point;
      }
      CvPoint2D32f poseCorners[4];
      detail::MarkerCornersFromQuad(points, d.top, poseCorners);
      const bool poseCornersAlone =
          TracedCornersAreNotTheMarkers(d.quad.GetQuality()->category, traced, points);
      const Marker marker = detail::MarkerAccess::Make(d.id, d.corners.data(), &camera.matrix,
                                                       &camera.distortion, POSE_BEST_FIT,
                                                       poseCorners, poseCornersAlone);
      benchmark::DoNotOptimize(marker.translationVector);
    }
  });
  state.counters["markers"] = static_cast<double>(inputs.frames()[0].decoded.size());
}

// The markers of the previous frame offered every quad of this one, as tracking does: the list
// of previous markers copied, each quad given to the first marker that takes it.
void TrackingUpdate(benchmark::State& state, const StageInputs& inputs) {
  Camera camera(inputs.settings());
  const std::vector<StageFrame>& frames = inputs.frames();
  std::vector<std::vector<Marker>> previous;
  for (size_t f = 0; f < frames.size(); ++f) {
    previous.emplace_back();
    for (const DecodedQuad& d : frames[(f + frames.size() - 1) % frames.size()].decoded)
      previous.back().emplace_back(d.id, d.corners.data(), &camera.matrix, &camera.distortion);
  }
  std::vector<Marker> carried;
  size_t f = 0;
  for (auto _ : state) {
    std::list<Marker> candidates(previous[f].begin(), previous[f].end());
    carried.clear();
    for (const Quad& quad : frames[f].refined)
      for (auto it = candidates.begin(); it != candidates.end(); ++it)
        if (it->TryUpdateState(quad, 0.03, 0.2, &camera.matrix, &camera.distortion)) {
          carried.push_back(*it);
          candidates.erase(it);
          break;
        }
    f = (f + 1) % frames.size();
  }
}

// A one-pixel checkerboard's contours, as the detector finds them in a narrow frame: one long
// zig-zag per strip, on which a segment's window grows over thousands of points before it cuts.
class CheckerboardContours {
 public:
  explicit CheckerboardContours(cv::Size size) : storage_(cvCreateMemStorage(0)) {
    cv::Mat grey(size, CV_8UC1);
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) grey.at<unsigned char>(y, x) = (x + y) % 2 ? 255 : 0;
    cv::Mat binary(size, CV_8UC1);
    CvMat greyHeader = cvMat(grey), binaryHeader = cvMat(binary);
    detail::ThresholdBuffers buffers;
    detail::ThresholdBelowLocalMean(&greyHeader, &binaryHeader, 31, 5, buffers);
    // The thresholds of SetResolutionAndFOV(width, height, 0.86, 400, 10).
    const double scale = static_cast<double>(size.width) * size.height / (1280.0 * 720.0);
    deviation_ = 8 * scale;
    thresholds_ = {std::max(400 * scale, Detector::MinQuadAreaFloor),
                   std::max(10 * scale, Detector::MinQuadEdgeLengthFloor)};
    std::vector<CvPoint> points;
    for (CvSeq* c = detail::FindContoursThatCanHoldAQuad(&binaryHeader, storage_,
                                                         thresholds_.minArea, points);
         c != nullptr; c = c->h_next)
      contours_.push_back(c);
  }
  ~CheckerboardContours() { cvReleaseMemStorage(&storage_); }
  CheckerboardContours(const CheckerboardContours&) = delete;
  CheckerboardContours& operator=(const CheckerboardContours&) = delete;

  const std::vector<CvSeq*>& contours() const { return contours_; }
  double deviation() const { return deviation_; }
  const detail::QuadThresholds& thresholds() const { return thresholds_; }

 private:
  CvMemStorage* storage_;
  std::vector<CvSeq*> contours_;
  double deviation_;
  detail::QuadThresholds thresholds_;
};

// The segment path's segmentation and the approximation on the same contours, as Segmentation and
// Approximation time them on rendered frames.
void CheckerboardSegmentation(benchmark::State& state, cv::Size size) {
  const CheckerboardContours board(size);
  CvMemStorage* storage = cvCreateMemStorage(0);
  CvSeq* segments = cvCreateSeq(0, sizeof(CvSeq), sizeof(int), storage);
  int points = 0;
  for (auto _ : state) {
    for (CvSeq* contour : board.contours()) {
      if (cvContourArea(contour, CV_WHOLE_SEQ, 0) <= board.thresholds().minArea) continue;
      FindLineSegmentsInContour(contour, segments, board.deviation());
    }
  }
  for (CvSeq* contour : board.contours()) points = std::max(points, contour->total);
  cvReleaseMemStorage(&storage);
  state.counters["longest_contour"] = points;
  state.counters["deviation"] = board.deviation();
}

void CheckerboardApproximation(benchmark::State& state, cv::Size size) {
  const CheckerboardContours board(size);
  detail::Workspace workspace;
  CvMemStorage* storage = cvCreateMemStorage(0);
  CvSeq* quads = cvCreateSeq(0, sizeof(CvSeq), sizeof(Quad), storage);
  for (auto _ : state) {
    cvClearSeq(quads);
    for (CvSeq* contour : board.contours())
      detail::AppendApproximatedQuad(contour, quads, board.thresholds(), workspace);
  }
  cvReleaseMemStorage(&storage);
}

const cv::Size kCheckerboardSizes[] = {{5, 8192}, {5, 32766}, {32766, 5}, {64, 4096}};

using Case = void (*)(benchmark::State&, const StageInputs&);
struct NamedCase {
  const char* name;
  Case run;
};
const NamedCase kCases[] = {
    {"grey", Grey},
    {"grey_opencv", OpenCvGrey},
    {"grey_and_threshold", GreyAndThreshold},
    {"grey_and_threshold_banded", BandedGreyAndThreshold},
    {"grey_and_threshold_opencv", OpenCvGreyAndThreshold},
    {"contours", Contours},
    {"contours_opencv", OpenCvContours},
    {"approximation", Approximation},
    {"segmentation", Segmentation},
    {"pruning", Pruning},
    {"assembly", Assembly},
    {"refinement", Refinement},
    {"code_reading_approximation", CodeReadingApproximation},
    {"code_reading_segments", CodeReadingSegments},
    {"code_image_warp_opencv", CodeImageWarpOpenCv},
#if PEMKO_WARP_EXACT
    {"code_image_warp", CodeImageWarpOwn},
#endif
    {"pose", Pose},
    {"pose_on_unrefined_corners", PoseOnUnrefinedCorners},
    {"tracking_update", TrackingUpdate},
};

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  for (const cv::Size& size : kSizes)
    for (int markers : kMarkerCounts)
      for (const NamedCase& c : kCases) {
        const std::string name = std::string(c.name) + "/" + std::to_string(size.width) + "x" +
                                 std::to_string(size.height) + "/" + std::to_string(markers) +
                                 (markers == 1 ? "marker" : "markers");
        benchmark::RegisterBenchmark(name.c_str(), [size, markers, run = c.run](benchmark::State& state) {
          run(state, InputsFor(size, markers));
        })->Unit(benchmark::kMicrosecond);
      }
  for (const cv::Size& size : kCheckerboardSizes) {
    const std::string suffix = "/" + std::to_string(size.width) + "x" + std::to_string(size.height);
    benchmark::RegisterBenchmark(("segmentation_checkerboard" + suffix).c_str(),
                                 [size](benchmark::State& state) { CheckerboardSegmentation(state, size); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("approximation_checkerboard" + suffix).c_str(),
                                 [size](benchmark::State& state) { CheckerboardApproximation(state, size); })
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
