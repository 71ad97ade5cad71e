#include "refine/corner_refinement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pemko.h"
#include "refine/contour_lines.h"
#include "refine/edge_frame.h"
#include "refine/edge_line_fit.h"
#include "refine/edge_support.h"
#include "refine/edge_transition.h"
#include "refine/grey_samples.h"

namespace pemko::detail {
namespace {

// The black square is nine cells wide and its border two cells deep. The grey levels either
// side of an edge are read a cell from it (the middle of the border ring), but no farther than
// a few pixels, where the lighting is still the edge's own.
constexpr double kCellsPerSide = 9;
constexpr double kMinLevelDepth = 1.5;
constexpr double kMaxLevelDepth = 4;
// The contour points taken for an edge's robust line lie within a cell and a half of the line
// the contour's plain fit gave it, or within a few pixels on small markers: where the outline
// of a patch over part of the edge drew that line, the edge itself lies up to a cell outside it.
// Within half a cell of either corner they belong to the neighbouring edge as much.
constexpr double kContourReachCells = 1.5;
constexpr double kCornerClearanceCells = 0.5;
constexpr double kMinContourReach = 3;
// Contour points lie within about a pixel of the edge's robust line.
constexpr double kSupportTolerance = 1.5;
constexpr int kBreakClearance = 2;
// How close to the neighbouring edge a sample's reads may come: a pixel's own width and the
// reach of a moderate blur.
constexpr double kCornerClearance = 2;
constexpr double kMaxCornerMarginShare = 0.3;
constexpr int kMaxSamplesPerEdge = 32;
constexpr int kMinSamplesPerEdge = 4;
// How far a corner may move: from the contour's plain fit to its robust one (a share of the
// quad's mean edge), and from there on the grey image (pixels, or a share of the shortest
// edge if larger). Beyond, the move is not trusted.
constexpr double kMaxContourShiftShare = 0.2;
constexpr double kMaxGreyShift = 3;
constexpr double kMaxGreyShiftShare = 0.1;

double ShortestEdge(const EdgeFrame edges[4]) {
  return std::min(std::min(edges[0].length, edges[1].length),
                  std::min(edges[2].length, edges[3].length));
}

double MeanEdge(const EdgeFrame edges[4]) {
  return 0.25 * (edges[0].length + edges[1].length + edges[2].length + edges[3].length);
}

// A rebuilt corner far off shortens one of its edges, so the contour's limit goes by the quad's
// mean edge rather than its shortest.
double ContourShiftLimit(const EdgeFrame edges[4]) {
  return kMaxContourShiftShare * MeanEdge(edges);
}

double GreyShiftLimit(double shortestEdge) {
  return std::max(kMaxGreyShift, kMaxGreyShiftShare * shortestEdge);
}

// The reads at depth d inside the quad stay kCornerClearance away from the other edge at a
// corner whose interior angle has the given cosine and sine.
double CornerMargin(const EdgeFrame& arriving, const EdgeFrame& leaving, double depth) {
  const double cosine = -arriving.along.dot(leaving.along);
  const double sine = std::sqrt(std::max(1e-6, 1 - cosine * cosine));
  return (kCornerClearance + depth * std::max(cosine, 0.0)) / sine;
}

// Corner k at the intersection of the lines of edges k - 1 and k, where it is no farther than
// maxShift from where it was.
void MoveCorners(const EdgeFrame edges[4], const EdgeLine lines[4], double maxShift,
                 cv::Point2d corners[4]) {
  cv::Point2d moved[4];
  for (int k = 0; k < 4; ++k) {
    const int arriving = (k + 3) % 4;
    moved[k] = corners[k];
    cv::Point2d corner;
    if (!Intersect(edges[arriving], lines[arriving], edges[k], lines[k], corner)) continue;
    if (!(std::hypot(corner.x - corners[k].x, corner.y - corners[k].y) <= maxShift)) continue;
    moved[k] = corner;
  }
  std::copy(moved, moved + 4, corners);
}

// Working memory of one refinement.
struct Scratch {
  std::vector<cv::Point2d> near[4];
  EdgeSupport support;
  std::vector<EdgeSample> samples;
  std::vector<cv::Point2d> points;
  std::vector<double> values;
};

// Samples evenly spread over the backed part of the edge between the two corner margins.
void SampleEdge(const GreySamples& grey, const EdgeFrame& edge, const EdgeSupport& support,
                double startMargin, double endMargin, double depth,
                std::vector<EdgeSample>& samples, int& tried) {
  samples.clear();
  tried = 0;
  const double usable = edge.length - startMargin - endMargin;
  if (usable <= 0) return;
  const double spacing = std::max(1.0, usable / kMaxSamplesPerEdge);
  for (double t = startMargin + spacing / 2; t < edge.length - endMargin; t += spacing) {
    if (!support[static_cast<size_t>(t)]) continue;
    ++tried;
    EdgeSample sample;
    if (FindTransition(grey, edge, t, depth, sample)) samples.push_back(sample);
  }
}

// The samples' places in the frame of the straightened edge.
void Straighten(const Lens& lens, const EdgeFrame& edge, const EdgeFrame& straight,
                std::vector<EdgeSample>& samples, std::vector<cv::Point2d>& points) {
  points.clear();
  for (const EdgeSample& s : samples) points.push_back(edge.At(s.t, s.s));
  lens.Straighten(points);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i].t = straight.AlongOf(points[i]);
    samples[i].s = straight.AcrossOf(points[i]);
  }
}

// Each edge's line through its transition midpoints, where the contour backs it, fitted in the
// frame of the edge as the lens straightens it (`straight`); an edge without enough of them
// keeps the line of that frame.
void GreyLines(const GreySamples& grey, const EdgeFrame edges[4], const Lens& lens,
               const EdgeFrame straight[4], double depth, Scratch& scratch, EdgeLine lines[4]) {
  for (int k = 0; k < 4; ++k) {
    ContourSupport(scratch.near[k], edges[k], kSupportTolerance, kBreakClearance,
                   scratch.support);
    const double maxMargin = kMaxCornerMarginShare * edges[k].length;
    const double startMargin =
        std::min(maxMargin, CornerMargin(edges[(k + 3) % 4], edges[k], depth));
    const double endMargin =
        std::min(maxMargin, CornerMargin(edges[k], edges[(k + 1) % 4], depth));
    int tried = 0;
    SampleEdge(grey, edges[k], scratch.support, startMargin, endMargin, depth, scratch.samples,
               tried);
    const int minSamples = std::max(kMinSamplesPerEdge, tried / 3);
    if (lens.Bends()) Straighten(lens, edges[k], straight[k], scratch.samples, scratch.points);
    EdgeLine fitted;
    lines[k] = EdgeLine{};
    if (KeepSamplesOfTypicalLevels(scratch.samples, minSamples, scratch.values) &&
        FitEdgeLine(scratch.samples, minSamples, scratch.values, fitted)) {
      lines[k] = fitted;
    }
  }
}

}  // namespace

double LargestRefinementShift(const CvPoint2D32f corners[4]) {
  cv::Point2d points[4];
  for (int k = 0; k < 4; ++k) points[k] = cv::Point2d(corners[k].x, corners[k].y);
  EdgeFrame edges[4];
  EdgeFrames(points, edges);
  return ContourShiftLimit(edges) + GreyShiftLimit(ShortestEdge(edges));
}

// First the contour's own corners are made robust (its lines refitted without the points that
// bend away), so that the grey image is read along the right lines and only where the contour
// backs them; then every edge is refitted on the grey image.
void RefineCornersOnGrey(const CvMat* grey, const CvSeq* contour, const CvPoint2D32f corners[4],
                         const Lens& lens, CvPoint2D32f refined[4]) {
  std::copy(corners, corners + 4, refined);
  cv::Point2d current[4];
  for (int k = 0; k < 4; ++k) current[k] = cv::Point2d(corners[k].x, corners[k].y);
  EdgeFrame edges[4];
  EdgeFrames(current, edges);
  const double shortest = ShortestEdge(edges);
  const double cell = shortest / kCellsPerSide;
  const double depth = std::min(kMaxLevelDepth, cell);
  if (depth < kMinLevelDepth) return;

  Scratch scratch;
  const double reach = std::max(kMinContourReach, kContourReachCells * cell);
  const double clearance = std::max(kMinContourReach, kCornerClearanceCells * cell);
  CollectContourNearEdges(contour, edges, reach, scratch.near);
  EdgeLine lines[4];  // offset 0, slope 0: the line of the edge's frame
  for (int k = 0; k < 4; ++k) {
    RobustContourLine(scratch.near[k], edges[k], clearance, scratch.values, lines[k]);
  }
  MoveCorners(edges, lines, ContourShiftLimit(edges), current);
  EdgeFrames(current, edges);

  std::vector<cv::Point2d> straight(current, current + 4);
  lens.Straighten(straight);
  EdgeFrame straightEdges[4];
  EdgeFrames(straight.data(), straightEdges);
  GreyLines(GreySamples(grey), edges, lens, straightEdges, depth, scratch, lines);
  MoveCorners(straightEdges, lines, GreyShiftLimit(shortest), straight.data());
  lens.Bend(straight);
  for (int k = 0; k < 4; ++k) refined[k] = cvPoint2D32f(straight[k].x, straight[k].y);
}

}  // namespace pemko::detail

namespace pemko {

namespace {

void RefineOn(const CvMat* grayImage, const CvSeq* contour, const detail::Lens& lens,
              Corner corners[4]) {
  CvPoint2D32f points[4];
  CvPoint2D32f refined[4];
  for (int k = 0; k < 4; ++k) points[k] = corners[k].point;
  detail::RefineCornersOnGrey(grayImage, contour, points, lens, refined);
  for (int k = 0; k < 4; ++k) corners[k].point = refined[k];
}

}  // namespace

void Quad::RefineCornersOnImage(const CvMat* grayImage) {
  RefineOn(grayImage, contour, detail::Lens(), corners);
}

void Quad::RefineCornersOnImage(const CvMat* grayImage, const CvMat* cameraMatrix,
                                const CvMat* distortionCoeffs) {
  RefineOn(grayImage, contour, detail::Lens(cameraMatrix, distortionCoeffs), corners);
}

}  // namespace pemko
