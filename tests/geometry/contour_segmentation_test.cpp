/*
 * Checks FindLineSegmentsInContour, which turns a closed contour into a list of breakpoint
 * indices. Small contours are compared with lists written by hand; random outlines, contours
 * traced by cvFindContours, long wobbling shapes and rendered frames are compared with
 * ReferenceSegmentation, a slow version of the same walk. Several tests feed contours both in one
 * block and in many, since the storage layout must not change the result.
 */
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "pemko.h"
#include "render/render.h"
#include "support/contour_fixture.h"

namespace pemko::test {
namespace {

// The plain form of the segmentation, point by point through cvGetSeqElem with a division for
// every distance, kept as the reference for the fast one. `pendingCuts` receives the cuts made
// before a window closed on itself.
std::vector<int> ReferenceSegmentation(const CvSeq* contour, double threshold,
                                       std::vector<int>* pendingCuts = nullptr) {
  const int n = contour->total;
  // The modulo lets a window run past the last point and on from point 0.
  auto point = [&](int i) { return *reinterpret_cast<const CvPoint*>(cvGetSeqElem(contour, i % n)); };
  std::vector<int> cuts;
  // Written as a negation so that NaN, which is not greater than zero either, is turned away along
  // with zero and negative thresholds.
  if (n < 3 || !(threshold > 0)) return cuts;
  int cur = 0;
  // Each round looks for one cut after cur. A window stretches from cur to cur + k and grows a
  // point at a time until some point inside lies at least threshold from its chord. The farthest
  // such point is the cut and becomes the next cur.
  for (;;) {
    int cut = -1;
    // k starts at 2, the shortest window with a point between its ends.
    for (int k = 2; cut < 0; ++k) {
      // At k == n the window would end on its own start. Nothing was found all the way round, so
      // the earlier cuts are discarded too and the result is empty.
      if (k == n) {
        if (pendingCuts) *pendingCuts = cuts;
        return {};
      }
      const CvPoint a = point(cur);
      const CvPoint b = point(cur + k);
      // The coordinates are subtracted as int before the result becomes double, so callers must
      // keep the span of a contour within the int range.
      const double dx = b.x - a.x;
      const double dy = b.y - a.y;
      const double len = std::sqrt(dx * dx + dy * dy);
      double maxDistance = 0;
      int maxIndex = 0;
      for (int j = cur + 1; j < cur + k; ++j) {
        const CvPoint p = point(j);
        // If a and b coincide, as on a stroke traced out and back, this is 0 / 0. The NaN fails
        // the comparison below, so such a window cannot cut.
        const double d = std::fabs((p.y - a.y) * dx - (p.x - a.x) * dy) / len;
        // Strictly greater, so of equally distant points the first one wins.
        if (d > maxDistance) {
          maxDistance = d;
          maxIndex = j;
        }
      }
      if (maxDistance >= threshold) cut = maxIndex % n;
    }
    cuts.push_back(cut);
    // A cut at or before cur has wrapped past the last index, which ends the round trip. The first
    // cut is at least 1, so the list holds at least two cuts by then.
    if (cut <= cur) break;
    cur = cut;
  }
  // The wrapped cut can find the first breakpoint again: a square with corners at 20, 45, 70 and
  // 95 gives 20, 45, 70, 95, 20, and the repeat is dropped. With corners at 5, 30, 55 and 80 the
  // list is 30, 55, 80, 5 and nothing repeats.
  if (cuts.front() == cuts.back()) cuts.pop_back();
  return cuts;
}

// The 100-point outline of a square with sides of 25 pixels whose corners lie at indices
// firstCorner + 25 m (mod 100).
std::vector<CvPoint> SquareOutline(int firstCorner) {
  const std::vector<CvPoint> outline =
      PolygonOutline({cvPoint(0, 0), cvPoint(25, 0), cvPoint(25, 25), cvPoint(0, 25)});
  std::vector<CvPoint> rotated(outline.size());
  // Shifts the numbering, not the shape: with firstCorner 20 the corner (0, 0) gets index 20, and
  // index 0 falls on the left side at (0, 20).
  for (size_t i = 0; i < outline.size(); ++i) rotated[(i + firstCorner) % outline.size()] = outline[i];
  return rotated;
}

std::vector<int> Segment(ContourFixture& fixture, const CvSeq* contour, double threshold) {
  CvSeq* segments = fixture.NewIntSeq();
  FindLineSegmentsInContour(contour, segments, threshold);
  return ContourFixture::ToVector(segments);
}

struct SegmentationCase {
  std::string name;
  std::vector<CvPoint> points;
  double threshold;
  std::vector<int> expected;
};

void PrintTo(const SegmentationCase& testCase, std::ostream* os) { *os << testCase.name; }

// The bool chooses the storage: true spreads the contour over several blocks.
class SegmentationTest : public ::testing::TestWithParam<std::tuple<SegmentationCase, bool>> {};

TEST_P(SegmentationTest, GivesTheBreakpoints) {
  const auto& [testCase, fragmented] = GetParam();
  ContourFixture fixture;
  const CvSeq* contour = fragmented ? fixture.MakeFragmentedContour(testCase.points, 2)
                                    : fixture.MakeContour(testCase.points);
  EXPECT_EQ(Segment(fixture, contour, testCase.threshold), testCase.expected);
}

std::vector<SegmentationCase> SegmentationCases() {
  // Twenty points: (0, 1), then out along y = 0 to the tip (10, 0) at index 10, and back to (1,
  // 0).
  std::vector<CvPoint> spike{cvPoint(0, 1)};
  for (int x = 1; x <= 10; ++x) spike.push_back(cvPoint(x, 0));
  for (int x = 9; x >= 1; --x) spike.push_back(cvPoint(x, 0));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Expected lists follow the order of the cuts, so a wrapped index comes last. For the triangle
  // at threshold 5, point 1 lies 10 from the chord 0-2, point 2 lies 10 from the chord 1-0 and
  // point 0 about 7.1 from the chord 2-1, which gives 1, 2, 0. The flatter triangle has its middle
  // point only 1 from the chord, so the window from point 0 closes without a cut.
  return {
      {"SquareWrappedCutDropped", SquareOutline(20), 8, {20, 45, 70, 95}},
      {"SquareCornerFoundByWrappedCut", SquareOutline(5), 8, {30, 55, 80, 5}},
      {"SquareCornerAtStart", SquareOutline(0), 8, {25, 50, 75, 0}},
      {"Triangle", {cvPoint(0, 0), cvPoint(10, 0), cvPoint(0, 10)}, 5, {1, 2, 0}},
      {"TriangleWithinThreshold", {cvPoint(0, 0), cvPoint(1, 5), cvPoint(0, 10)}, 2, {}},
      {"TwoPoints", {cvPoint(0, 0), cvPoint(10, 10)}, 1, {}},
      {"ThresholdZero", SquareOutline(20), 0, {}},
      {"ThresholdNegative", SquareOutline(20), -1, {}},
      {"ThresholdNaN", SquareOutline(20), nan, {}},
      // Points 1 and 2 reach the threshold in the same window, at the same distance.
      {"EqualMaximaTakeTheEarlierPoint",
       {cvPoint(0, 0), cvPoint(1, 2), cvPoint(2, 2), cvPoint(3, 0), cvPoint(3, -10), cvPoint(0, -10)},
       2,
       {1, 4, 5, 0}},
      // The same tie across the wrap: point 5 comes before point 0 in the window from 4.
      {"EqualMaximaAcrossTheWrap",
       {cvPoint(2, 2), cvPoint(3, 0), cvPoint(3, -10), cvPoint(0, -10), cvPoint(0, 0), cvPoint(1, 2)},
       2,
       {2, 3, 4, 5}},
      // A one-pixel spike: its tip is cut, then the window from the tip closes on itself.
      {"WindowClosesAfterACut", spike, 3, {}},
  };
}

INSTANTIATE_TEST_SUITE_P(
    Contours, SegmentationTest,
    ::testing::Combine(::testing::ValuesIn(SegmentationCases()), ::testing::Bool()),
    [](const auto& info) {
      return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_Fragmented" : "_OneBlock");
    });

TEST(SegmentationReference, SpikeClosesAfterACut) {
  // Guards the case above: the empty list comes from the window closing after a cut was made.
  ContourFixture fixture;
  std::vector<CvPoint> spike{cvPoint(0, 1)};
  for (int x = 1; x <= 10; ++x) spike.push_back(cvPoint(x, 0));
  for (int x = 9; x >= 1; --x) spike.push_back(cvPoint(x, 0));
  std::vector<int> pending;
  // From (0, 1) the tip lies (10 - x) / sqrt(x * x + 1) from the chord to the returning point (x,
  // 0): about 2.2 at x = 3 and 3.6 at x = 2, where the tip is cut. From the tip no point lies more
  // than 1 from a chord, so that window closes.
  EXPECT_TRUE(ReferenceSegmentation(fixture.MakeContour(spike), 3, &pending).empty());
  EXPECT_EQ(pending, std::vector<int>{10});
}

TEST(Segmentation, ReusedListHoldsOnlyTheLastResult) {
  ContourFixture fixture;
  CvSeq* segments = fixture.NewIntSeq();
  FindLineSegmentsInContour(fixture.MakeContour(SquareOutline(20)), segments, 8);
  ASSERT_EQ(segments->total, 4);
  FindLineSegmentsInContour(
      fixture.MakeContour({cvPoint(0, 0), cvPoint(10, 0), cvPoint(0, 10)}), segments, 5);
  EXPECT_EQ(ContourFixture::ToVector(segments), (std::vector<int>{1, 2, 0}));
  // A refused threshold must clear the list as well, not leave the previous three cuts in it.
  FindLineSegmentsInContour(fixture.MakeContour(SquareOutline(20)), segments, 0);
  EXPECT_EQ(segments->total, 0);
}

// Outlines of random star-shaped polygons, the vertices jittered so that sides are not clean
// lines, and some points moved off the outline.
std::vector<CvPoint> RandomOutline(std::mt19937& random) {
  std::uniform_int_distribution<int> vertexCount(3, 9);
  std::uniform_real_distribution<double> radius(15, 80);
  std::uniform_int_distribution<int> offset(-1, 1);
  std::bernoulli_distribution moved(0.1);
  const int count = vertexCount(random);
  std::vector<CvPoint> vertices;
  for (int v = 0; v < count; ++v) {
    // Each vertex keeps to the first 0.4 of its sector, so the angles rise with v and the outline
    // goes once round (100, 100).
    const double angle = 2 * M_PI * (v + 0.4 * std::generate_canonical<double, 32>(random)) / count;
    const double r = radius(random);
    vertices.push_back(cvPoint(static_cast<int>(100 + r * std::cos(angle)),
                               static_cast<int>(100 + r * std::sin(angle))));
  }
  std::vector<CvPoint> outline = PolygonOutline(vertices);
  for (CvPoint& p : outline) {
    // About one point in ten shifts by at most a pixel in x and y, so neighbours may coincide or
    // have a gap between them.
    if (!moved(random)) continue;
    p.x += offset(random);
    p.y += offset(random);
  }
  return outline;
}

TEST(Segmentation, MatchesTheReferenceOnRandomOutlines) {
  // A fixed seed lets a reported trial be repeated.
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> threshold(0.5, 12);
  ContourFixture fixture;
  CvSeq* segments = fixture.NewIntSeq();
  for (int trial = 0; trial < 300; ++trial) {
    const std::vector<CvPoint> outline = RandomOutline(random);
    const double t = threshold(random);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", threshold " + std::to_string(t));
    // Every third contour is split over blocks, so both storage layouts meet random shapes.
    const CvSeq* contour = trial % 3 == 0 ? fixture.MakeFragmentedContour(outline, 17)
                                          : fixture.MakeContour(outline);
    FindLineSegmentsInContour(contour, segments, t);
    ASSERT_EQ(ContourFixture::ToVector(segments), ReferenceSegmentation(contour, t));
  }
}

// Contours as cvFindContours gives them (8-connected, with spurs and one-pixel necks, long ones
// spread over several blocks): the outlines of a binarised frame of noisy polygons.
TEST(Segmentation, MatchesTheReferenceOnImageContours) {
  cv::RNG random(11);
  CvMemStorage* storage = cvCreateMemStorage(0);
  int compared = 0;
  for (int frame = 0; frame < 3; ++frame) {
    // Light ground for darker shapes of 0 to 119; the inverted threshold below turns pixels darker
    // than their surroundings into foreground.
    cv::Mat image(240, 320, CV_8UC1, cv::Scalar(200));
    for (int shape = 0; shape < 12; ++shape) {
      std::vector<cv::Point> polygon;
      const cv::Point centre(random.uniform(20, 300), random.uniform(20, 220));
      const int corners = random.uniform(3, 7);
      for (int c = 0; c < corners; ++c) {
        const double angle = 2 * CV_PI * (c + random.uniform(0.0, 0.6)) / corners;
        const double r = random.uniform(8.0, 60.0);
        polygon.emplace_back(centre.x + static_cast<int>(r * std::cos(angle)),
                             centre.y + static_cast<int>(r * std::sin(angle)));
      }
      cv::fillPoly(image, std::vector<std::vector<cv::Point>>{polygon},
                   cv::Scalar(random.uniform(0, 120)));
    }
    cv::Mat noise(image.size(), CV_8UC1);
    random.fill(noise, cv::RNG::NORMAL, 0, 12);
    image += noise;
    cv::Mat binary;
    cv::adaptiveThreshold(image, binary, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV,
                          31, 5);
    CvMat header = cvMat(binary);
    CvSeq* first = nullptr;
    // CV_RETR_LIST links the contours in one flat h_next chain, and CV_CHAIN_APPROX_NONE keeps all
    // border points instead of only the ends of straight runs.
    cvFindContours(&header, storage, &first, sizeof(CvContour), CV_RETR_LIST, CV_CHAIN_APPROX_NONE,
                   cvPoint(0, 0));
    // Allocated in the storage that is cleared after each frame, so it has to be made anew for the
    // next one.
    CvSeq* segments = cvCreateSeq(0, sizeof(CvSeq), sizeof(int), storage);
    for (const CvSeq* contour = first; contour; contour = contour->h_next) {
      // The reference measures the points of each window again, so its cost climbs steeply with
      // length; the upper limit keeps the test short.
      if (contour->total < 20 || contour->total > 2000) continue;
      for (double threshold : {1.5, 4.0, 8.0}) {
        SCOPED_TRACE("frame " + std::to_string(frame) + ", contour of " +
                     std::to_string(contour->total) + ", threshold " + std::to_string(threshold));
        FindLineSegmentsInContour(contour, segments, threshold);
        ASSERT_EQ(ContourFixture::ToVector(segments), ReferenceSegmentation(contour, threshold));
        ++compared;
      }
    }
    cvClearMemStorage(storage);
  }
  cvReleaseMemStorage(&storage);
  // Makes sure the frames gave enough contours for the comparison to mean something.
  EXPECT_GT(compared, 100);
}

// Far beyond image sizes the distances are no longer exact in double; the result still follows
// the stated arithmetic.
TEST(Segmentation, MatchesTheReferenceOnHugeCoordinates) {
  constexpr int kScale = 1 << 22;
  std::vector<CvPoint> square = SquareOutline(20);
  // x runs from -50000000 to 54857600, within int. Shape and threshold grow by the same factor, so
  // the breakpoints remain those of the small square.
  for (CvPoint& p : square) p = cvPoint(p.x * kScale - 50000000, p.y * kScale + 7);
  ContourFixture fixture;
  const CvSeq* contour = fixture.MakeContour(square);
  const std::vector<int> segmented = Segment(fixture, contour, 8.0 * kScale);
  EXPECT_EQ(segmented, ReferenceSegmentation(contour, 8.0 * kScale));
  EXPECT_EQ(segmented, (std::vector<int>{20, 45, 70, 95}));
}

// Coordinates spanning more than half the int range: their differences need 33 bits and the
// squares of those more than 64, so the exact-arithmetic shortcuts stand aside.
TEST(Segmentation, CoordinatesSpanningTheIntRange) {
  constexpr int kScale = 1 << 27;
  std::vector<CvPoint> square = SquareOutline(20);
  // 25 * 2^27 is 3355443200, too large for int, so the product is formed in 64 bits; subtracting
  // 1677721600 centres the square on zero and brings both ends back into range.
  for (CvPoint& p : square)
    p = cvPoint(static_cast<int>(std::int64_t{p.x} * kScale - 1677721600),
                static_cast<int>(std::int64_t{p.y} * kScale - 1677721600));
  ContourFixture fixture;
  // Compared with a written list, because the reference subtracts coordinates as int and this span
  // does not fit.
  EXPECT_EQ(Segment(fixture, fixture.MakeContour(square), 8.0 * kScale),
            (std::vector<int>{20, 45, 70, 95}));
  const CvSeq* triangle = fixture.MakeContour({cvPoint(INT_MIN, INT_MIN), cvPoint(INT_MAX, INT_MIN),
                                               cvPoint(0, INT_MAX)});
  EXPECT_EQ(Segment(fixture, triangle, 1e9), (std::vector<int>{1, 2, 0}));
}

// The longest contour cvFindContours traces in a binary image.
std::vector<CvPoint> LongestContour(const cv::Mat& binary) {
  // cvFindContours can write to its input image, so it gets a copy.
  cv::Mat scratch = binary.clone();
  CvMat header = cvMat(scratch);
  CvMemStorage* storage = cvCreateMemStorage(0);
  CvSeq* first = nullptr;
  cvFindContours(&header, storage, &first, sizeof(CvContour), CV_RETR_LIST, CV_CHAIN_APPROX_NONE,
                 cvPoint(0, 0));
  std::vector<CvPoint> longest;
  for (const CvSeq* contour = first; contour; contour = contour->h_next) {
    // Strictly longer contours replace the kept one, so the first of equals stays.
    if (contour->total <= static_cast<int>(longest.size())) continue;
    longest.resize(static_cast<size_t>(contour->total));
    cvCvtSeqToArray(contour, longest.data(), CV_WHOLE_SEQ);
  }
  // The points were copied out, so the storage can go; the CvSeq pointers are invalid from here
  // on.
  cvReleaseMemStorage(&storage);
  return longest;
}

// A one-pixel checkerboard: its foreground pixels touch only at corners, so the contour of a
// narrow strip is one long zig-zag.
cv::Mat Checkerboard(int width, int height) {
  cv::Mat binary(height, width, CV_8UC1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) binary.at<unsigned char>(y, x) = (x + y) % 2 ? 255 : 0;
  return binary;
}

std::vector<CvPoint> ZigZagOutline(int teeth, int amplitude, int pitch) {
  std::vector<CvPoint> vertices;
  // Teeth alternate between y = 0 and y = amplitude. The two closing corners lie on the other side
  // at -3 * amplitude, so the way back does not cross the teeth. With 600 teeth, amplitude 1 and
  // pitch 2 the shape is 1200 wide.
  for (int t = 0; t <= teeth; ++t) vertices.push_back(cvPoint(t * pitch, t % 2 ? amplitude : 0));
  vertices.push_back(cvPoint(teeth * pitch, -3 * amplitude));
  vertices.push_back(cvPoint(0, -3 * amplitude));
  return PolygonOutline(vertices);
}

// A thin line drawn out and traced back, as the contour of a one-pixel-wide stroke runs, with
// the noise of a scanned edge.
std::vector<CvPoint> OutAndBack(int length, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> wobble(-1, 1);
  std::vector<CvPoint> out;
  int y = 0;
  for (int x = 0; x < length; ++x) {
    // The wobble can change at every seventh point and stays within one pixel of a line that
    // climbs one pixel in nine.
    if (x % 7 == 0) y = std::clamp(y + wobble(random), -1, 1);
    out.push_back(cvPoint(x, y + x / 9));
  }
  std::vector<CvPoint> points = out;
  // The way back leaves out the far end and the starting point, so neither is doubled: 1500 points
  // out give 2998 in all.
  for (auto it = out.rbegin() + 1; it + 1 != out.rend(); ++it) points.push_back(*it);
  return points;
}

std::vector<CvPoint> CircleOutline(int radius) {
  std::vector<CvPoint> vertices;
  for (int i = 0; i < 360; ++i) {
    const double a = i * M_PI / 180;
    // One vertex per degree; at radius 400 neighbours lie about 7 pixels apart and PolygonOutline
    // fills the gaps.
    vertices.push_back(cvPoint(static_cast<int>(std::lround(radius * std::cos(a))),
                               static_cast<int>(std::lround(radius * std::sin(a)))));
  }
  return PolygonOutline(vertices);
}

std::vector<CvPoint> RandomWalk(int steps, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> step(-1, 1);
  std::vector<CvPoint> points{cvPoint(0, 0)};
  for (int i = 0; i < steps; ++i) {
    const CvPoint& last = points.back();
    // Two steps of three go right, so the walk ends far from its start; the steps between may stay
    // in place and repeat a point.
    points.push_back(cvPoint(last.x + (i % 3 ? 1 : step(random)), last.y + step(random)));
  }
  return points;
}

// Long contours on which a window grows over hundreds or thousands of points before it cuts, or
// never cuts at all, at thresholds around their wobble.
struct LongContourCase {
  std::string name;
  // A function rather than the points, so a contour is built when its test runs, not when the
  // tests are registered.
  std::function<std::vector<CvPoint>()> make;
};

void PrintTo(const LongContourCase& c, std::ostream* os) { *os << c.name; }

const LongContourCase kLongContours[] = {
    {"CheckerboardStripTall", [] { return LongestContour(Checkerboard(5, 1500)); }},
    {"CheckerboardStripWide", [] { return LongestContour(Checkerboard(1500, 5)); }},
    {"CheckerboardStripOfSix", [] { return LongestContour(Checkerboard(6, 1200)); }},
    {"CheckerboardSquare", [] { return LongestContour(Checkerboard(40, 40)); }},
    {"ZigZagSmallTeeth", [] { return ZigZagOutline(600, 1, 2); }},
    {"ZigZagLargeTeeth", [] { return ZigZagOutline(150, 3, 9); }},
    {"OutAndBack", [] { return OutAndBack(1500, 3); }},
    {"Circle", [] { return CircleOutline(400); }},
    {"RandomWalk", [] { return RandomWalk(3000, 9); }},
    {"ThinParallelogram",
     [] { return PolygonOutline({cvPoint(0, 0), cvPoint(1800, 700), cvPoint(1801, 702), cvPoint(1, 2)}); }},
};

class LongContourSegmentationTest
    : public ::testing::TestWithParam<std::tuple<LongContourCase, bool>> {};

TEST_P(LongContourSegmentationTest, MatchesTheReference) {
  const auto& [c, fragmented] = GetParam();
  const std::vector<CvPoint> points = c.make();
  // A shape that came out short would leave the long windows untested.
  ASSERT_GT(points.size(), 100u);
  ContourFixture fixture;
  const CvSeq* contour =
      fragmented ? fixture.MakeFragmentedContour(points, 257) : fixture.MakeContour(points);
  // One list serves all thresholds, so each call must also clear the result before it.
  CvSeq* segments = fixture.NewIntSeq();
  for (double threshold : {0.5, 0.8, 1.0, 1.42, 2.0, 3.0, 8.0, 30.0}) {
    SCOPED_TRACE("threshold " + std::to_string(threshold));
    FindLineSegmentsInContour(contour, segments, threshold);
    ASSERT_EQ(ContourFixture::ToVector(segments), ReferenceSegmentation(contour, threshold));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Contours, LongContourSegmentationTest,
    ::testing::Combine(::testing::ValuesIn(kLongContours), ::testing::Bool()),
    [](const auto& info) {
      return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_Fragmented" : "_OneBlock");
    });

// Every contour of rendered frames with large markers, some of whose borders merge with dark
// bars into one long contour, at the detector's threshold for the frame and around it.
struct RenderedCase {
  std::string name;
  int width;
  int height;
  int markers;
  double noiseSigma;
  // Drives the scene, the background and the noise alike, so a frame can be rendered again.
  std::uint32_t seed;
};

void PrintTo(const RenderedCase& c, std::ostream* os) { *os << c.name; }

cv::Mat RenderWithBars(const RenderedCase& c) {
  const render::Camera camera{c.width, c.height, 0.86};
  render::Random random(c.seed);
  std::vector<int> ids;
  // The remainder keeps ids below kMarkerIds, repeating them if there are more markers than ids.
  for (int i = 0; i < c.markers; ++i) ids.push_back(i % render::kMarkerIds);
  render::PoseBounds bounds;
  // Sides follow the frame height: at 720 rows they range from 108 to 324 pixels.
  bounds.minSide = 0.15 * c.height;
  bounds.maxSide = 0.45 * c.height;
  bounds.maxTilt = 50;
  std::optional<render::Scene> scene = render::RandomScene(camera, ids, bounds, random);
  // Without a placement the frame shows clutter but no markers or bars; the length check in the
  // test then decides whether it is still useful.
  if (!scene) scene = render::Scene{};
  render::Degradations degradations;
  degradations.noiseSigma = c.noiseSigma;
  degradations.noiseSeed = c.seed;
  render::Frame frame = render::RenderFrame(
      camera, render::ClutterBackground(camera.Size(), c.seed), *scene, {}, degradations);
  // Dark bars across each marker's centre, which join its border.
  for (const render::MarkerTruth& truth : frame.truth.markers) {
    const cv::Point2f a = truth.corners[0];
    const cv::Point2f b = truth.corners[2];
    // Starts 0.3 along the diagonal from corner 0 to corner 2 and ends 0.4 of its length beyond
    // corner 2. With those corners at (100, 100) and (200, 200) it runs from (130, 130) to (240,
    // 240), through the centre and across the border.
    cv::line(frame.image, a + 0.3f * (b - a), a + 1.4f * (b - a), cv::Scalar::all(20), 7);
  }
  return frame.image;
}

const RenderedCase kRendered[] = {
    {"Hd4", 1280, 720, 4, 0, 21},
    {"Hd4Noisy", 1280, 720, 4, 6, 22},
    {"FullHd6", 1920, 1080, 6, 2, 23},
    {"Vga8", 640, 480, 8, 0, 24},
};

class RenderedSegmentationTest : public ::testing::TestWithParam<RenderedCase> {};

TEST_P(RenderedSegmentationTest, EveryContourMatchesTheReference) {
  const RenderedCase& c = GetParam();
  cv::Mat gray;
  cv::cvtColor(RenderWithBars(c), gray, cv::COLOR_BGR2GRAY);
  cv::Mat binary;
  cv::adaptiveThreshold(gray, binary, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 31,
                        5);
  CvMat header = cvMat(binary);
  ContourFixture fixture;
  CvSeq* first = nullptr;
  // The contours are allocated in the fixture's storage, so fixture must outlive the loop over
  // them.
  cvFindContours(&header, fixture.storage(), &first, sizeof(CvContour), CV_RETR_LIST,
                 CV_CHAIN_APPROX_NONE, cvPoint(0, 0));
  CvSeq* segments = fixture.NewIntSeq();
  // Scales with the pixel count: 8 at 1280 x 720, 18 at 1920 x 1080 and about 2.7 at 640 x 480.
  const double detectorThreshold = 8.0 * c.width * c.height / (1280.0 * 720.0);
  int longest = 0;
  for (const CvSeq* contour = first; contour; contour = contour->h_next) {
    if (contour->total < 50) continue;
    longest = std::max(longest, contour->total);
    for (double threshold : {1.5, detectorThreshold, 2 * detectorThreshold}) {
      SCOPED_TRACE("contour of " + std::to_string(contour->total) + ", threshold " +
                   std::to_string(threshold));
      FindLineSegmentsInContour(contour, segments, threshold);
      ASSERT_EQ(ContourFixture::ToVector(segments), ReferenceSegmentation(contour, threshold));
    }
  }
  // The frame must have given a long contour, more than 640 points at width 1280, or the
  // comparison would have covered short ones alone.
  EXPECT_GT(longest, c.width / 2);
}

INSTANTIATE_TEST_SUITE_P(Frames, RenderedSegmentationTest, ::testing::ValuesIn(kRendered),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pemko::test
