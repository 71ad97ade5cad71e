/*
 * Runs the detection stages in order on the benchmark frames of one size and marker count, keeping
 * a copy or pointer of what each stage yields so that later stages can be timed alone.
 * Thresholding feeds contour search, whose contours then go down two separate paths, segment
 * assembly and polygon approximation; only the segment path's quads are decoded. Contours and
 * segment lists stay in the storage of the StageInputs object, so the pointers in its frames last
 * only as long as it does. InputsFor caches these objects and resets the class-wide Quad limits
 * whenever it hands one out.
 */
#include "stages/stage_inputs.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "detector/candidates/candidates.h"
#include "detector/candidates/contour_bounds.h"
#include "detector/decoding/decoding.h"
#include "scenes/frame_sets.h"
#include "support/detector_access.h"

namespace pemko::bench {

namespace {

// The detector's scale factor: thresholds are given for 1280 x 720 and scale with pixel count.
double PixelRatio(cv::Size size) { return size.width * static_cast<double>(size.height) / 921600; }

// Lengths scale with the pixel count, not with the width: 1920 x 1080 gives r = 2.25, so a
// deviation of 18 and a short length of 36. Merge angles and cell size keep their defaults at
// every size.
StageSettings SettingsFor(cv::Size size) {
  const double r = PixelRatio(size);
  StageSettings s;
  s.size = size;
  s.maxSegmentDeviation = 8 * r;
  s.shortSegmentLength = 16 * r;
  // One focal length serves both axes and the principal point is the image centre: 1280 x 720
  // gives about 1100.8 and (640, 360).
  const float f = static_cast<float>(0.86 * size.width);
  s.cameraMatrix = {f, 0, 0.5f * size.width, 0, f, 0.5f * size.height, 0, 0, 1};
  return s;
}

std::vector<int> Values(const CvSeq* seq) {
  std::vector<int> values(static_cast<size_t>(seq->total));
  if (!values.empty()) cvCvtSeqToArray(seq, values.data(), CV_WHOLE_SEQ);
  return values;
}

}  // namespace

StageInputs::StageInputs(cv::Size size, int markers)
    : settings_(SettingsFor(size)), storage_(cvCreateMemStorage(0)) {
  // Must precede the loop, which reads Quad::minQuadArea for its area tests.
  ApplyQuadThresholds();
  const FrameSet& set = BenchFrames(size, markers);
  const CvPoint imageSize = cvPoint(size.width, size.height);
  // Nine cells of 10 pixels make a 90 x 90 code image, reused for every quad.
  const int codeSide = 9 * settings_.codeCellSize;
  IplImage* codeImage = cvCreateImage(cvSize(codeSide, codeSide), IPL_DEPTH_8U, 1);
  const float s = static_cast<float>(codeSide);
  const CvPoint2D32f codeCorners[4] = {{0, 0}, {s, 0}, {s, s}, {0, s}};

  for (const cv::Mat& bgr : set.frames) {
    StageFrame frame;
    frame.bgr = bgr;
    frame.grey.create(size, CV_8UC1);
    frame.binary.create(size, CV_8UC1);
    IplImage image = cvIplImage(bgr);
    CvMat grey = cvMat(frame.grey), binary = cvMat(frame.binary);
    cvCvtColor(&image, &grey, CV_BGR2GRAY);
    cvAdaptiveThreshold(&grey, &binary, 255, CV_ADAPTIVE_THRESH_MEAN_C, CV_THRESH_BINARY_INV, 31,
                        5);

    cv::Mat scratch = frame.binary.clone();
    CvMat scratchHeader = cvMat(scratch);
    CvSeq* first = nullptr;
    cvFindContours(&scratchHeader, storage_, &first, sizeof(CvContour), CV_RETR_LIST,
                   CV_CHAIN_APPROX_NONE, cvPoint(0, 0));
    for (CvSeq* c = first; c != nullptr; c = c->h_next) frame.contours.push_back(c);

    for (CvSeq* contour : frame.contours) {
      // The lists large, segments and pruned grow together below this test, so one index addresses
      // the same contour in all three.
      if (cvContourArea(contour, CV_WHOLE_SEQ, 0) <= Quad::minQuadArea) continue;
      CvSeq* segments = cvCreateSeq(0, sizeof(CvSeq), sizeof(int), storage_);
      FindLineSegmentsInContour(contour, segments, settings_.maxSegmentDeviation);
      CvSeq* pruned = cvCreateSeq(0, sizeof(CvSeq), sizeof(int), storage_);
      RemoveUnnecessarySegments(contour, segments, pruned, settings_.shortSegmentLength,
                                settings_.shortSegmentMergeAngle, settings_.longSegmentMergeAngle);
      frame.large.push_back(contour);
      frame.segments.push_back(segments);
      // Copied out here because FindQuads, called next on the same sequence, extends it.
      frame.pruned.push_back(Values(pruned));
      CvSeq* quads = cvCreateSeq(0, sizeof(CvSeq), sizeof(Quad), storage_);
      FindQuads(contour, pruned, quads, imageSize);
      for (int i = 0; i < quads->total; ++i)
        frame.quads.push_back(*reinterpret_cast<const Quad*>(cvGetSeqElem(quads, i)));
    }

    // Refinement works on a copy, so frame.quads stays as assembled.
    frame.refined = frame.quads;
    for (Quad& quad : frame.refined) {
      quad.RefineEdges();
      quad.OrderCorners(true);
    }
    CvSeq* approximated = cvCreateSeq(0, sizeof(CvSeq), sizeof(Quad), storage_);
    detail::Workspace workspace;
    for (CvSeq* contour : frame.contours)
      if (detail::BoundingBoxCanHold(contour, Quad::minQuadArea))
        detail::AppendApproximatedQuad(contour, approximated, detail::ClassWideQuadThresholds(),
                                       workspace);
    detail::RefineAndOrientQuads(approximated, workspace.refinement);
    for (int i = 0; i < approximated->total; ++i)
      frame.approximated.push_back(*reinterpret_cast<const Quad*>(cvGetSeqElem(approximated, i)));
    // The detector's own orientation repair and code match; they read none of its state.
    const Detector reader;
    // Quads that fail the orientation check or match no code are skipped, so decoded can be
    // shorter than refined.
    for (const Quad& quad : frame.refined) {
      CvPoint2D32f points[4];
      for (int k = 0; k < 4; ++k) points[k] = quad.GetCorner(k)->point;
      bool grid[5][5];
      detail::ReadCodeGrid(&grey, points, codeImage, codeCorners, settings_.codeCellSize, grid);
      detail::EdgeOrientations edges = detail::ReadEdgeOrientations(grid);
      if (!detail::CheckOrientationValidityAndCorrect(reader, edges.top, edges.right, edges.bottom,
                                                      edges.left))
        continue;
      const int id = detail::ReadCodeAndCheckValidity(reader, grid, edges.top);
      if (id < 0) continue;
      DecodedQuad decoded{id, {}, quad, edges.top};
      detail::MarkerCornersFromQuad(points, edges.top, decoded.corners.data());
      frame.decoded.push_back(decoded);
    }
    frames_.push_back(std::move(frame));
  }
  cvReleaseImage(&codeImage);
}

StageInputs::~StageInputs() { cvReleaseMemStorage(&storage_); }

// Const, yet it writes static members of Quad that all sizes share: 1920 x 1080 sets 900 and 22.5.
void StageInputs::ApplyQuadThresholds() const {
  const double r = PixelRatio(settings_.size);
  Quad::minQuadArea = 400 * r;
  Quad::minQuadEdgeLength = 10 * r;
}

const StageInputs& InputsFor(cv::Size size, int markers) {
  static std::map<std::pair<std::pair<int, int>, int>, std::unique_ptr<StageInputs>> inputs;
  auto& slot = inputs[{{size.width, size.height}, markers}];
  if (!slot) slot = std::make_unique<StageInputs>(size, markers);
  // Needed on cache hits too, since a call for another size may have changed the shared limits
  // since this entry was built.
  slot->ApplyQuadThresholds();
  return *slot;
}

}  // namespace pemko::bench
