// ApproximateClosedPolygon against cvApproxPoly, which it replaces: the same vertices in the same
// order on every contour of rendered frames and photographs, and on small contours made to hit
// the corners of the algorithm (ties, wrapping, the clean-up of nearly straight vertices).
#include "geometry/polygon_approximation.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "render/render.h"
#include "support/contour_fixture.h"

namespace pemko::test {
namespace {

using detail::ApproximateClosedPolygon;

// The largest size_t, so no vertex count exceeds it and the early stop cannot trigger.
constexpr std::size_t kUnlimited = static_cast<std::size_t>(-1);
// The detector only keeps polygons of four vertices.
constexpr std::size_t kQuad = 4;

std::vector<CvPoint> OpenCvPolygon(const CvSeq* contour, double accuracy, CvMemStorage* storage) {
  // The final 0 limits the approximation to this one contour; otherwise the contours linked to it
  // by cvFindContours would be approximated as well.
  CvSeq* polygon = cvApproxPoly(contour, sizeof(CvContour), storage, CV_POLY_APPROX_DP,
                                accuracy, 0);
  std::vector<CvPoint> vertices(static_cast<size_t>(polygon->total));
  if (!vertices.empty()) cvCvtSeqToArray(polygon, vertices.data(), CV_WHOLE_SEQ);
  // The vertices are already copied out, so the sequence can be emptied; its memory stays with the
  // storage, which the caller owns.
  cvClearSeq(polygon);
  return vertices;
}

std::string Describe(const std::vector<CvPoint>& polygon) {
  std::string text = std::to_string(polygon.size()) + " vertices:";
  for (const CvPoint& p : polygon) text += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return text;
}

// Compares position by position, so the same outline started at another vertex, or run the other
// way, counts as different. The size check comes first to keep b[i] in range.
bool SamePolygon(const std::vector<CvPoint>& a, const std::vector<CvPoint>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

// Ours with a vertex limit: the very polygon when OpenCV's has at most `limit` vertices, false
// otherwise.
::testing::AssertionResult AgreesWithin(const std::vector<CvPoint>& points, double accuracy,
                                        std::size_t limit, const std::vector<CvPoint>& expected) {
  // The result and the work stack start empty on each call, so nothing carries over from one limit
  // to the next.
  std::vector<CvPoint> ours;
  std::vector<detail::PolygonSlice> stack;
  const bool fits = ApproximateClosedPolygon(points.data(), static_cast<int>(points.size()),
                                             accuracy, limit, ours, stack);
  // The return value is checked in both directions. With six vertices from OpenCV and a limit of
  // 4, ours must report false; with a limit of 6 it must report true.
  if (fits != (expected.size() <= limit))
    return ::testing::AssertionFailure() << "limit " << limit << ": " << (fits ? "fits" : "too many")
                                         << ", OpenCV has " << Describe(expected);
  // Vertices are compared only when the polygon fits; after a refusal the content of `ours` is not
  // looked at.
  if (fits && !SamePolygon(ours, expected))
    return ::testing::AssertionFailure() << "limit " << limit << ": ours " << Describe(ours)
                                         << ", OpenCV's " << Describe(expected);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AgreesWithOpenCv(const CvSeq* contour, const std::vector<CvPoint>& points,
                                            double accuracy, CvMemStorage* storage) {
  // One reference polygon serves both checks, since the limit is applied only on our side.
  const std::vector<CvPoint> expected = OpenCvPolygon(contour, accuracy, storage);
  ::testing::AssertionResult unlimited = AgreesWithin(points, accuracy, kUnlimited, expected);
  // The unlimited run goes first because its failure message lists both polygons, which tells more
  // than a wrong answer about the limit.
  if (!unlimited) return unlimited;
  return AgreesWithin(points, accuracy, kQuad, expected);
}

// Frames the detector sees: markers at random poses over clutter or a photograph, clean or
// degraded.
struct FrameCase {
  std::string name;
  bool photograph;
  int width;
  int height;
  int markers;
  double blurSigma;
  double noiseSigma;
  // Drives the clutter or the choice of photograph, the poses and the noise, so a case renders
  // from the same choices each time and changing its seed changes them together.
  std::uint32_t seed;
};

// Found by GoogleTest through argument-dependent lookup, so it must stay in the namespace of
// FrameCase; failures then show the name instead of the raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

const FrameCase kFrames[] = {
    {"Clean720", false, 1280, 720, 4, 0, 0, 1},
    {"Many480", false, 640, 480, 10, 0, 0, 2},
    {"Blurred720", false, 1280, 720, 4, 1.5, 0, 3},
    {"Noisy720", false, 1280, 720, 4, 0, 8, 4},
    {"PhotoClean720", true, 1280, 720, 4, 0, 0, 5},
    {"PhotoBlurred480", true, 640, 480, 4, 1.2, 0, 6},
    {"PhotoNoisy720", true, 1280, 720, 4, 0, 6, 7},
    {"PhotoNoisy1080", true, 1920, 1080, 10, 0.8, 3, 8},
};

// One of the photographs, by seed; nullopt when the shared data are not at hand.
std::optional<cv::Mat> Photograph(std::uint32_t seed) {
  const char* shared = std::getenv("PEMKO_SHARED_DATA");
  if (shared == nullptr) return std::nullopt;
  // The order matters, since the seed picks by remainder: seed 5 takes notes.png, seed 6 wraps
  // round to aloeL.jpg. Adding or moving a name changes the backgrounds of existing cases.
  const char* names[] = {"aloeL.jpg", "basketball1.png", "pic4.png", "right01.jpg",
                         "rubberwhale1.png", "notes.png"};
  const std::filesystem::path path =
      std::filesystem::path(shared) / "backgrounds" / names[seed % std::size(names)];
  cv::Mat photo = cv::imread(path.string(), cv::IMREAD_COLOR);
  // imread reports a missing or unreadable file as an empty image, not by throwing, so both end as
  // nullopt and the test is skipped.
  if (photo.empty()) return std::nullopt;
  return photo;
}

cv::Mat RenderCase(const FrameCase& c, const cv::Mat& photo) {
  const render::Camera camera{c.width, c.height, 0.86};
  render::Random random(c.seed);
  // An empty photo is how the caller asks for clutter.
  const cv::Mat background = photo.empty() ? render::ClutterBackground(camera.Size(), c.seed)
                                           : render::CoverFrame(photo, camera.Size());
  std::vector<int> ids;
  // Ids count up from 0 and start over at kMarkerIds, so a frame may ask for more markers than
  // there are ids.
  for (int i = 0; i < c.markers; ++i) ids.push_back(i % render::kMarkerIds);
  render::PoseBounds bounds;
  // Marker sides scale with the frame width: 30 to 150 at 1280, 15 to 75 at 640, 45 to 225 at
  // 1920. The 1280.0 keeps the division in floating point.
  bounds.minSide = 30 * c.width / 1280.0;
  bounds.maxSide = 150 * c.width / 1280.0;
  std::optional<render::Scene> scene = render::RandomScene(camera, ids, bounds, random);
  // When no scene comes back, the default one is rendered instead; the contours of that frame are
  // still compared, so the case stays useful.
  if (!scene) scene = render::Scene{};
  render::Degradations degradations;
  degradations.blurSigma = c.blurSigma;
  degradations.noiseSigma = c.noiseSigma;
  degradations.noiseSeed = c.seed;
  return render::RenderFrame(camera, background, *scene, {}, degradations).image;
}

class FrameContoursTest : public ::testing::TestWithParam<FrameCase> {};

// Every contour of the frame's binary image, small or large, at the detector's tolerance and at
// a much finer and a much coarser one.
TEST_P(FrameContoursTest, EveryContourGivesOpenCvsPolygon) {
  const FrameCase& c = GetParam();
  cv::Mat photo;
  if (c.photograph) {
    const std::optional<cv::Mat> found = Photograph(c.seed);
    // GTEST_SKIP returns from the function it stands in, so it has to be here in the test body and
    // not in Photograph.
    if (!found) GTEST_SKIP() << "the background photographs are not at hand";
    photo = *found;
  }
  cv::Mat gray;
  cv::cvtColor(RenderCase(c, photo), gray, cv::COLOR_BGR2GRAY);
  cv::Mat binary;
  // A pixel turns 255 when it is no brighter than the mean of its 31 x 31 neighbourhood minus 5.
  // The inversion makes dark areas the nonzero ones, which cvFindContours traces.
  cv::adaptiveThreshold(gray, binary, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 31,
                        5);
  // Only a header over the pixels of `binary`, which must therefore outlive it.
  CvMat binaryHeader = cvMat(binary);
  ContourFixture fixture;
  // Polygons get a storage apart from the contours, which have to stay intact while the loop walks
  // them.
  CvMemStorage* polygons = cvCreateMemStorage(0);
  CvSeq* first = nullptr;
  // CV_RETR_LIST links outer borders and holes alike through h_next, so the loop below reaches
  // them without descending a hierarchy. CV_CHAIN_APPROX_NONE keeps each border pixel, leaving the
  // whole reduction to the approximation under test.
  cvFindContours(&binaryHeader, fixture.storage(), &first, sizeof(CvContour), CV_RETR_LIST,
                 CV_CHAIN_APPROX_NONE, cvPoint(0, 0));
  int contours = 0;
  for (CvSeq* contour = first; contour != nullptr; contour = contour->h_next, ++contours) {
    std::vector<CvPoint> points(static_cast<size_t>(contour->total));
    cvCvtSeqToArray(contour, points.data(), CV_WHOLE_SEQ);
    // The final 1 counts the closing step as well. A perimeter of 400 gives tolerances of 4, 14
    // and 40; a single-pixel contour has perimeter 0 and so is compared at tolerance 0.
    const double perimeter = cvArcLength(contour, CV_WHOLE_SEQ, 1);
    for (double fraction : {0.01, 0.035, 0.1}) {
      // Stops the frame at the first mismatch, as one difference tends to repeat over many
      // contours.
      ASSERT_TRUE(AgreesWithOpenCv(contour, points, fraction * perimeter, polygons))
          << "contour " << contours << " of " << points.size() << " points, tolerance "
          << fraction << " of the perimeter";
    }
  }
  cvReleaseMemStorage(&polygons);
  // With no contours the loop would check nothing and still pass.
  EXPECT_GT(contours, 20);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameContoursTest, ::testing::ValuesIn(kFrames),
                         [](const auto& info) { return info.param.name; });

// Contours no frame is sure to contain.
struct SmallContour {
  std::string name;
  std::vector<CvPoint> points;
  // In pixels, unlike the frame cases, which use a fraction of the perimeter.
  double accuracy;
};

void PrintTo(const SmallContour& c, std::ostream* os) { *os << c.name; }

// Puts each copy right behind its original, a b becoming a a b b, so that the contour has steps of
// zero length.
std::vector<CvPoint> Twice(const std::vector<CvPoint>& points) {
  std::vector<CvPoint> doubled;
  for (const CvPoint& p : points) doubled.insert(doubled.end(), {p, p});
  return doubled;
}

std::vector<SmallContour> SmallContours() {
  const std::vector<CvPoint> square = PolygonOutline({{10, 10}, {50, 10}, {50, 50}, {10, 50}});
  const std::vector<CvPoint> diamond = PolygonOutline({{30, 0}, {60, 30}, {30, 60}, {0, 30}});
  // Two corners nearly on the diagonal between their neighbours: the clean-up drops them.
  const std::vector<CvPoint> bentDiagonal =
      PolygonOutline({{0, 0}, {20, 21}, {40, 40}, {61, 60}, {80, 80}, {0, 80}});
  // Tolerance 60 exceeds the square's diagonal, 40 * sqrt(2) = 56.6, so no two of its points are
  // farther apart than that. WidestSpread reaches 32767 = 2^15 - 1 on both axes, the largest
  // spread that WideContourTest still expects HasSmallSpread to accept.
  return {
      {"OnePoint", {{4, 4}}, 1},
      {"TwoPoints", {{4, 4}, {9, 6}}, 1},
      {"TwoPointsWithinTolerance", {{4, 4}, {5, 5}}, 2},
      {"AllTheSamePoint", {{7, 3}, {7, 3}, {7, 3}}, 0},
      {"Triangle", {{0, 0}, {10, 0}, {0, 10}}, 0.5},
      {"LineThereAndBack", PolygonOutline({{0, 0}, {20, 0}}), 1},
      {"DiagonalThereAndBack", PolygonOutline({{0, 0}, {15, 15}}), 1},
      {"CollinearRunsTiedForFarthest", {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {5, 5}, {0, 5}}, 0.5},
      {"SquareToleranceZero", square, 0},
      {"SquareTolerance2", square, 2},
      {"SquareWithinTolerance", square, 60},
      {"SquareHugeTolerance", square, 1e9},
      {"DiamondTolerance1", diamond, 1},
      {"RepeatedPointsTolerance1", Twice(square), 1},
      {"RepeatedPointsToleranceZero", Twice(diamond), 0},
      {"BentDiagonalTolerance2", bentDiagonal, 2},
      {"BentDiagonalTolerance4", bentDiagonal, 4},
      // The clean-up dropped the first vertex, and the last one is then judged against the
      // vertex that took the first one's place.
      {"CleanUpWrapsOntoMovedVertex",
       {{13, 15}, {0, 10}, {7, 6}, {4, 1}, {4, 5}, {16, 11}, {3, 6}, {11, 15}, {6, 12}, {0, 12},
        {1, 17}, {7, 18}, {6, 15}},
       4.85},
      {"WidestSpread", PolygonOutline({{0, 0}, {32767, 200}, {32700, 32767}, {100, 32600}}), 3},
      {"NegativeCoordinates", PolygonOutline({{-300, -20}, {-10, -250}, {40, 90}}), 1.5},
  };
}

class SmallContourTest : public ::testing::TestWithParam<SmallContour> {};

// Every vertex limit as well, so that the early stop never drops a polygon that would fit.
TEST_P(SmallContourTest, GivesOpenCvsPolygonUnderEveryLimit) {
  const SmallContour& c = GetParam();
  ContourFixture fixture;
  const CvSeq* contour = fixture.MakeContour(c.points);
  const std::vector<CvPoint> expected = OpenCvPolygon(contour, c.accuracy, fixture.storage());
  EXPECT_TRUE(AgreesWithin(c.points, c.accuracy, kUnlimited, expected));
  // Runs two past the true size: for four vertices, limits 0 to 3 must be refused and 4 to 6
  // accepted, which catches a stop that is off by one either way.
  for (std::size_t limit = 0; limit <= expected.size() + 2; ++limit)
    EXPECT_TRUE(AgreesWithin(c.points, c.accuracy, limit, expected));
}

INSTANTIATE_TEST_SUITE_P(Contours, SmallContourTest, ::testing::ValuesIn(SmallContours()),
                         [](const auto& info) { return info.param.name; });

// cvApproxPoly crashes on an empty contour; ours gives an empty polygon.
TEST(ApproximateClosedPolygon, EmptyContourGivesEmptyPolygon) {
  // Starts with a vertex in it, so an empty result shows that old content is discarded. A null
  // pointer goes with the count of 0, and an empty polygon fits the limit.
  std::vector<CvPoint> polygon{{1, 2}};
  std::vector<detail::PolygonSlice> stack;
  EXPECT_TRUE(ApproximateClosedPolygon(nullptr, 0, 3.0, kQuad, polygon, stack));
  EXPECT_TRUE(polygon.empty());
}

// Contours wider than the fast approximation allows go to cvApproxPoly: the approximation of
// the detector gives OpenCV's polygon on either side of the 2^15 limit.
class WideContourTest : public ::testing::TestWithParam<int> {};

TEST_P(WideContourTest, ApproximationGivesOpenCvsPolygon) {
  const int span = GetParam();
  ContourFixture fixture;
  const std::vector<CvPoint> outline = PolygonOutline(
      {{5, 5}, {5 + span / 2, 41}, {5 + span, 5}, {5 + span, 505}, {5 + span / 2, 300}, {5, 505}});
  // Makes sure the spans really fall on both sides: 32767 must count as small and 32768 must not.
  // The outline is only 500 high, so its width alone decides.
  ASSERT_EQ(detail::HasSmallSpread(outline.data(), static_cast<int>(outline.size())),
            span < (1 << 15));
  const CvSeq* contour = fixture.MakeContour(outline);
  // At 3.0 the dents in the long sides, 36 and 205 deep, stand out. The second tolerance is over
  // 2290 even for the narrowest span, more than the whole height, so little of the shape is left.
  for (const double accuracy : {3.0, 0.035 * cvArcLength(contour, CV_WHOLE_SEQ, 1)}) {
    SCOPED_TRACE("accuracy " + std::to_string(accuracy));
    const std::vector<CvPoint> expected = OpenCvPolygon(contour, accuracy, fixture.storage());
    // These buffers are passed to both calls below without clearing, so the second call also runs
    // on ones already filled.
    std::vector<CvPoint> ours;
    std::vector<CvPoint> contourPoints;
    std::vector<detail::PolygonSlice> stack;
    EXPECT_TRUE(detail::ApproximateContour(contour, accuracy, kUnlimited, ours, contourPoints,
                                           stack));
    // Has to come before the next call, which takes the same `ours` as its output.
    EXPECT_TRUE(SamePolygon(ours, expected)) << Describe(ours) << " against " << Describe(expected);
    // A limit of 3 exercises the refusal: true is expected only where OpenCV's polygon has three
    // vertices or fewer.
    EXPECT_EQ(detail::ApproximateContour(contour, accuracy, 3, ours, contourPoints, stack),
              expected.size() <= 3);
  }
}

// 32767 and 32768 sit directly on either side of the limit, while 70001 also exceeds 2^16.
INSTANTIATE_TEST_SUITE_P(Spans, WideContourTest, ::testing::Values(32766, 32767, 32768, 50000, 70001),
                         [](const auto& info) { return "Span" + std::to_string(info.param); });

}  // namespace
}  // namespace pemko::test
