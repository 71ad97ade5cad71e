// Our code-image warp against its oracle, cvWarpPerspective with bilinear interpolation and a
// black border: the very same pixels and the grey range cvMinMaxLoc finds, for quads of every
// kind on frames of every size, for odd transforms, and for the candidate quads of rendered
// frames and photographs.
#include "detector/decoding/code_image_warp.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "render/render.h"
#include "support/contour_fixture.h"
#include "support/detector_access.h"
#include "support/quad_threshold_guard.h"

namespace pemko::detail {
namespace {

using Corners = std::array<CvPoint2D32f, 4>;

// Smooth random texture over the full grey scale, so that every tap and weight shows in the
// result.
cv::Mat TexturedFrame(cv::Size size, std::uint32_t seed) {
  cv::Mat frame(size, CV_8UC1);
  cv::RNG rng(seed);
  rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
  // A zero kernel size lets OpenCV derive it from the sigma of 1.5.
  cv::GaussianBlur(frame, frame, cv::Size(0, 0), 1.5);
  // Blurring averages the noise towards mid grey; stretching the extremes back to 0 and 255
  // restores the contrast that makes a wrong weight visible.
  cv::normalize(frame, frame, 0, 255, cv::NORM_MINMAX);
  return frame;
}

std::string Describe(const cv::Matx33f& transform) {
  std::ostringstream text;
  // Nine significant digits are enough to restore any finite float exactly, so a failing transform
  // can be copied from the message into a test.
  text.precision(9);
  for (float v : transform.val) text << v << ' ';
  return text.str();
}

// Ours and cvWarpPerspective into code images of `size` that start out different, so that a
// pixel ours leaves unwritten shows too.
::testing::AssertionResult SameAsOpenCv(const cv::Mat& frame, cv::Size size,
                                        const cv::Matx33f& transform) {
  cv::Mat expected(size, CV_8UC1, cv::Scalar(77));
  cv::Mat ours(size, CV_8UC1, cv::Scalar(199));
  CvMat source = cvMat(frame);
  IplImage target = cvIplImage(expected);
  // The C header wants a pointer it may write through, while the parameter is const. The header
  // points into this copy, which therefore has to live until the call is done.
  cv::Matx33f copy = transform;
  CvMat header = cvMat(3, 3, CV_32FC1, copy.val);
  // Without CV_WARP_INVERSE_MAP the matrix is taken as frame to code image, and OpenCV inverts it
  // itself. Ours gets the same forward matrix, so its inversion is under test as well.
  cvWarpPerspective(&source, &target, &header, CV_INTER_LINEAR + CV_WARP_FILL_OUTLIERS,
                    cvScalarAll(0));
  const GreyRange range = WarpPerspectiveBilinear(frame, ours, transform);
  // Stops at the first differing pixel in row order; one position with the transform is enough to
  // reproduce the case.
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const int want = expected.at<uchar>(y, x);
      const int got = ours.at<uchar>(y, x);
      if (want != got) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got
                                             << ", OpenCV gives " << want
                                             << "; transform " << Describe(transform);
      }
    }
  }
  // Reached only when all pixels agree, so the extremes of the expected image are also those of
  // ours, and a difference here lies in how the range was gathered.
  double darkest = 0;
  double brightest = 0;
  cv::minMaxLoc(expected, &darkest, &brightest);
  if (range.darkest != darkest || range.brightest != brightest) {
    return ::testing::AssertionFailure() << "grey range " << range.darkest << ".."
                                         << range.brightest << ", OpenCV finds " << darkest
                                         << ".." << brightest << "; transform "
                                         << Describe(transform);
  }
  return ::testing::AssertionSuccess();
}

// Corner 0 goes to the code image's top left, then 1, 2 and 3 clockwise to (s, 0), (s, s) and (0,
// s). The solution is stored as floats. A degenerate quad is not rejected: whatever matrix comes
// out is given to both warps.
cv::Matx33f TransformOf(const Corners& quad, int side) {
  const float s = static_cast<float>(side);
  const CvPoint2D32f codeCorners[4] = {{0, 0}, {s, 0}, {s, s}, {0, s}};
  cv::Matx33f transform;
  CvMat header = cvMat(3, 3, CV_32FC1, transform.val);
  cvGetPerspectiveTransform(quad.data(), codeCorners, &header);
  return transform;
}

// ---------------------------------------------------------------------------------------------
// Random quads of one kind on a textured frame.

enum class QuadKind {
  Inside,
  PartlyOutside,
  WhollyOutside,
  Tiny,
  Huge,
  StrongPerspective,
  ThreeCollinear,
  ZeroArea,
};

struct KindName {
  QuadKind kind;
  const char* name;
};
void PrintTo(const KindName& k, std::ostream* os) { *os << k.name; }

const KindName kKinds[] = {
    {QuadKind::Inside, "Inside"},
    {QuadKind::PartlyOutside, "PartlyOutside"},
    {QuadKind::WhollyOutside, "WhollyOutside"},
    {QuadKind::Tiny, "Tiny"},
    {QuadKind::Huge, "Huge"},
    {QuadKind::StrongPerspective, "StrongPerspective"},
    {QuadKind::ThreeCollinear, "ThreeCollinear"},
    {QuadKind::ZeroArea, "ZeroArea"},
};

// A square of `side` about `centre`, turned by `angle`, its corners clockwise on the image and
// pulled in or out by up to `jitter` of the side.
Corners Square(CvPoint2D32f centre, double side, double angle, double jitter, std::mt19937& rng) {
  std::uniform_real_distribution<double> spread(1 - jitter, 1 + jitter);
  Corners quad;
  // The radius is half the square's diagonal. At angle 0 the corners lie at -135, -45, 45 and 135
  // degrees, which with y pointing down is top left, top right, bottom right, bottom left, the
  // order TransformOf expects. A jitter of 0.25 scales each radius by 0.75 to 1.25.
  for (int k = 0; k < 4; ++k) {
    const double a = angle + (k - 1.5) * CV_PI / 2;
    const double r = side / std::sqrt(2.0) * spread(rng);
    quad[k] = cvPoint2D32f(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
  }
  return quad;
}

// Draws from the caller's generator, so successive calls give different quads while a fixed seed
// repeats the whole series. The angle and a point in the frame are drawn for every kind, even
// where they go unused.
Corners RandomQuad(QuadKind kind, cv::Size frame, std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  const double w = frame.width;
  const double h = frame.height;
  const double angle = 2 * CV_PI * unit(rng);
  const CvPoint2D32f inFrame = cvPoint2D32f(w * unit(rng), h * unit(rng));
  const double small = std::min(w, h);
  switch (kind) {
    case QuadKind::Inside: {
      const double side = small * (0.05 + 0.2 * unit(rng));
      // The centre keeps a full side away from each frame edge. A corner reaches at most 1.25 /
      // sqrt(2), about 0.88 sides, from the centre, so the whole quad stays inside.
      const CvPoint2D32f centre =
          cvPoint2D32f(side + (w - 2 * side) * unit(rng), side + (h - 2 * side) * unit(rng));
      return Square(centre, side, angle, 0.25, rng);
    }
    case QuadKind::PartlyOutside: {
      const double side = small * (0.1 + 0.4 * unit(rng)) + 2;
      // The centre lies on one of the four frame edges, so the quad straddles the border and the
      // warp has to mix frame pixels with black.
      const bool onLeftOrRight = unit(rng) < 0.5;
      const CvPoint2D32f centre =
          onLeftOrRight ? cvPoint2D32f(unit(rng) < 0.5 ? 0 : w, inFrame.y)
                        : cvPoint2D32f(inFrame.x, unit(rng) < 0.5 ? 0 : h);
      return Square(centre, side, angle, 0.25, rng);
    }
    case QuadKind::WhollyOutside: {
      const double side = small * (0.05 + 0.3 * unit(rng)) + 1;
      // One to two sides beyond the edge, more than the 0.88 sides a corner can reach, so no part
      // of the quad touches the frame.
      const double away = side * (1 + unit(rng));
      const CvPoint2D32f centre =
          unit(rng) < 0.5 ? cvPoint2D32f(unit(rng) < 0.5 ? -away : w + away, inFrame.y)
                          : cvPoint2D32f(inFrame.x, unit(rng) < 0.5 ? -away : h + away);
      return Square(centre, side, angle, 0.25, rng);
    }
    case QuadKind::Tiny:
      // Sides of 0.01 to 1.51 pixels: neighbouring code pixels read almost the same spot, and the
      // result hangs on the fractional weights.
      return Square(inFrame, 0.01 + 1.5 * unit(rng), angle, 0.25, rng);
    case QuadKind::Huge:
      // Sides of 3 to 23 times the longer frame edge, 3840 to 29440 pixels on a frame 1280 wide,
      // so neighbouring samples lie far apart.
      return Square(inFrame, std::max(w, h) * (3 + 20 * unit(rng)), angle, 0.25, rng);
    case QuadKind::StrongPerspective: {
      // A trapezoid whose far edge is a tenth to a third of its near edge.
      Corners quad = Square(inFrame, small * (0.1 + 0.5 * unit(rng)) + 2, angle, 0.05, rng);
      const double shrink = 0.1 + 0.23 * unit(rng);
      // Taken before the loop, which overwrites the two corners it is computed from. Each then
      // moves towards it: at a shrink of 0.2 an edge of 100 pixels becomes 20.
      const CvPoint2D32f middle = cvPoint2D32f((quad[0].x + quad[1].x) / 2,
                                               (quad[0].y + quad[1].y) / 2);
      for (int k : {0, 1}) {
        quad[k] = cvPoint2D32f(middle.x + (quad[k].x - middle.x) * shrink,
                               middle.y + (quad[k].y - middle.y) * shrink);
      }
      return quad;
    }
    case QuadKind::ThreeCollinear: {
      Corners quad = Square(inFrame, small * (0.05 + 0.3 * unit(rng)) + 1, angle, 0.25, rng);
      // The midpoint of its two neighbours: between (10, 0) and (0, 10) it is (5, 5), so corners
      // 1, 2 and 3 lie on one line up to rounding.
      quad[2] = cvPoint2D32f((quad[1].x + quad[3].x) / 2, (quad[1].y + quad[3].y) / 2);
      return quad;
    }
    case QuadKind::ZeroArea:
      return {inFrame, inFrame, inFrame, inFrame};
  }
  // Each named kind returns within the switch, so only a value outside the enum gets here.
  return {};
}

struct FrameSize {
  const char* name;
  cv::Size size;
};
void PrintTo(const FrameSize& f, std::ostream* os) { *os << f.name; }

// On the 1x1 frame the two-by-two neighbourhood of any sample reaches past the edge, so border
// handling is involved in each pixel; the large sizes leave room for samples clear of it.
const FrameSize kFrameSizes[] = {
    {"1x1", {1, 1}}, {"2x2", {2, 2}}, {"3x7", {3, 7}}, {"641x479", {641, 479}}, {"1280x720", {1280, 720}},
};
// The code image is 9 cells square: one block of OpenCV's, or two, or three.
const int kCellSizes[] = {1, 3, 10, 12, 20};
// With five cell sizes this makes 60 quads for each pair of frame size and kind.
constexpr int kQuadsPerCellSize = 12;

using QuadCase = std::tuple<FrameSize, KindName>;

class RandomQuadWarpTest : public ::testing::TestWithParam<QuadCase> {};

TEST_P(RandomQuadWarpTest, EqualsOpenCvForEveryCellSize) {
  const auto& [frame, kind] = GetParam();
  // Derived from the case, so a failure repeats: the 2x2 frame with Tiny quads gives 4 * 31 + 3 *
  // 7 = 145. The generator runs on across the cell sizes, so each of them gets quads of its own.
  const std::uint32_t seed =
      static_cast<std::uint32_t>(frame.size.area() * 31 + static_cast<int>(kind.kind) * 7);
  const cv::Mat image = TexturedFrame(frame.size, seed);
  std::mt19937 rng(seed);
  for (int cellSize : kCellSizes) {
    const int side = 9 * cellSize;
    for (int i = 0; i < kQuadsPerCellSize; ++i) {
      SCOPED_TRACE("cell size " + std::to_string(cellSize) + ", quad " + std::to_string(i));
      EXPECT_TRUE(SameAsOpenCv(image, {side, side},
                               TransformOf(RandomQuad(kind.kind, frame.size, rng), side)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, RandomQuadWarpTest,
    ::testing::Combine(::testing::ValuesIn(kFrameSizes), ::testing::ValuesIn(kKinds)),
    [](const ::testing::TestParamInfo<QuadCase>& info) {
      return std::string("Frame") + std::get<0>(info.param).name + "_" +
             std::get<1>(info.param).name;
    });

// ---------------------------------------------------------------------------------------------
// Transforms no quad of a detection gives, onto destinations of other shapes: OpenCV's guards
// against a zero denominator, overflow and non-numbers, its 16-bit coordinates, its rounding of
// halves, and block widths other than the code image's.

struct TransformCase {
  // The matrix is row by row and maps frame to destination, so sampling uses its inverse: a shift
  // of -0.5 makes destination column 0 read frame column 0.5.
  const char* name;
  cv::Matx33f transform;
};

void PrintTo(const TransformCase& t, std::ostream* os) { *os << t.name; }

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

// Both warps get each matrix as it stands, with no check for invertibility or finite entries. For
// WrapsAround32Bits, column x reads frame column x - 134217632, which in 1/32 pixels is 32x -
// 4294964224; cut to 32 bits that is 32x + 3072, or column x + 96, well inside the frame, where
// black is expected.
const TransformCase kTransforms[] = {
    {"Identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"HalfPixelShift", {1, 0, -0.5f, 0, 1, 0.5f, 0, 0, 1}},
    // Source coordinates 1/64 pixel off the 1/32 grid: every one a tie for the rounding.
    {"TiesInFixedPoint", {1, 0, -0.015625f, 0, 1, -0.046875f, 0, 0, 1}},
    {"HalfScale", {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 1}},
    {"RotatedAndShifted", {0.8f, -0.6f, 40, 0.6f, 0.8f, -30, 0, 0, 1}},
    {"HorizonInView", {1, 0, 0, 0, 1, 0, 0.02f, 0.01f, -1}},
    // The denominator passes 0 within a block, and the columns past it land on ties.
    {"TiesBeyondTheHorizon", {1, 0, -0.5f, 0, 1, -0.109375f, 0.0625f, 0, -1}},
    {"TiesBeforeTheHorizon", {1, 0, -0.5f, 0, 1, -0.109375f, 0.0625f, 0, 1}},
    {"TiesNearTheHorizon", {1, 0, -0.34375f, 0, 1, -0.0625f, 0.25f, 0, -1}},
    // The denominator passes within 1e-8 of 0 at a column, where the coordinate overflows.
    {"NearlyZeroDenominator", {1, 0, 0, 0, 1, 0, 0.1f, 0, 1}},
    {"Perspective", {1.2f, 0.1f, -50, -0.05f, 0.9f, 20, 0.001f, -0.002f, 1}},
    {"Zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Singular", {1, 2, 3, 2, 4, 6, 0, 0, 1}},
    {"NoPerspectiveRow", {1, 0, 0, 0, 1, 0, 0, 0, 0}},
    {"FarOutside", {1, 0, 1e6f, 0, 1, -1e6f, 0, 0, 1}},
    // Fixed-point coordinates beyond 32 bits, where OpenCV clamps them.
    {"BeyondIntRange", {1, 0, 1e8f, 0, 1, -1e8f, 0, 0, 1}},
    {"JustBeyondIntRange", {1, 0, -7e7f, 0, 1, 3e7f, 0, 0, 1}},
    // Beyond 32 bits by the frame's own coordinates: cut to 32 bits they would lie inside.
    {"WrapsAround32Bits", {1, 0, 134217632.f, 0, 1, 0, 0, 0, 1}},
    {"Enormous", {1e30f, 0, 0, 0, 1e30f, 0, 0, 0, 1}},
    {"Minute", {1e-30f, 0, 0, 0, 1e-30f, 0, 0, 0, 1}},
    {"Denormal", {1e-42f, 0, 0, 0, 1e-42f, 0, 0, 0, 1e-42f}},
    {"InfiniteEntry", {1, kInfinity, 0, 0, 1, 0, 0, 0, 1}},
    {"InfiniteScale", {kInfinity, 0, 0, 0, kInfinity, 0, 0, 0, 1}},
    {"NotANumber", {1, 0, kNotANumber, 0, 1, 0, 0, 0, 1}},
};

struct DestinationSize {
  const char* name;
  cv::Size size;
};
// The long flat sizes carry columns up to 699 and 1029, far past the 180 of the largest code
// image, so errors that grow along a row have room to show.
const DestinationSize kDestinations[] = {
    {"9x9", {9, 9}},       {"90x90", {90, 90}},  {"108x108", {108, 108}},
    {"700x3", {700, 3}},   {"1030x1", {1030, 1}}, {"1x1", {1, 1}},
};

class TransformWarpTest : public ::testing::TestWithParam<TransformCase> {};

TEST_P(TransformWarpTest, EqualsOpenCvForEveryDestination) {
  // Built once and shared by all the transforms, which only read it; blurring and stretching it
  // anew for each case would gain nothing.
  static const cv::Mat frame = TexturedFrame({641, 479}, 3);
  for (const DestinationSize& destination : kDestinations) {
    SCOPED_TRACE(destination.name);
    EXPECT_TRUE(SameAsOpenCv(frame, destination.size, GetParam().transform));
  }
}

INSTANTIATE_TEST_SUITE_P(OddTransforms, TransformWarpTest, ::testing::ValuesIn(kTransforms),
                         [](const ::testing::TestParamInfo<TransformCase>& info) {
                           return std::string(info.param.name);
                         });

// Coordinates that saturate to 16 bits on the widest and the tallest source OpenCV takes.
TEST(LargestSourceWarpTest, SaturatedCoordinatesEqualOpenCv) {
  for (const cv::Size size : {cv::Size(32766, 2), cv::Size(2, 32766)}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const cv::Mat frame = TexturedFrame(size, 5);
    // A shift of 32765.75 makes column 0 read between the last column, 32765, and the black beyond
    // it, at a quarter and three quarters weight. 40000 passes the 16-bit limit of 32767, and -2.5
    // starts left of the frame.
    for (const float shift : {32760.5f, 32765.75f, 32766.0f, 40000.0f, -2.5f, 1e9f}) {
      SCOPED_TRACE(shift);
      // Shifting both axes takes the short side of the frame out of view, so the two calls after
      // this one shift a single axis and keep the other within the frame, where real pixels show
      // at the far end.
      EXPECT_TRUE(SameAsOpenCv(frame, {16, 2}, {1, 0, -shift, 0, 1, -shift, 0, 0, 1}));
      EXPECT_TRUE(SameAsOpenCv(frame, {16, 2}, {1, 0, -shift, 0, 1, 0, 0, 0, 1}));
      EXPECT_TRUE(SameAsOpenCv(frame, {16, 2}, {1, 0, 0, 0, 1, -shift, 0, 0, 1}));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The candidate quads a detection reads, on rendered frames and photographs.

enum class Background { Grey, Clutter, Photograph };

struct SceneCase {
  const char* name;
  cv::Size size;
  int markers;
  Background background;
  const char* photograph;  // in the shared backgrounds folder
  double blurSigma;
  double noiseSigma;
  std::uint32_t seed;
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

const SceneCase kScenes[] = {
    {"Grey720", {1280, 720}, 4, Background::Grey, nullptr, 0, 0, 1},
    {"Clutter720", {1280, 720}, 10, Background::Clutter, nullptr, 0, 0, 2},
    {"BlurredClutter480", {640, 480}, 4, Background::Clutter, nullptr, 1.5, 4, 3},
    {"NoisyClutter1080", {1920, 1080}, 4, Background::Clutter, nullptr, 0.8, 8, 4},
    {"PhotoAloe720", {1280, 720}, 4, Background::Photograph, "aloeL.jpg", 0, 0, 5},
    {"PhotoBasketball480", {640, 480}, 10, Background::Photograph, "basketball1.png", 1, 3, 6},
    {"PhotoPic720", {1280, 720}, 10, Background::Photograph, "pic4.png", 0, 2, 7},
};

// Gives nothing both when the shared folder is not set and when the file is missing or unreadable,
// as imread then returns an empty image; the test skips in either case.
std::optional<cv::Mat> Photograph(const char* name) {
  const char* shared = std::getenv("PEMKO_SHARED_DATA");
  if (shared == nullptr) return std::nullopt;
  const cv::Mat photo =
      cv::imread((std::filesystem::path(shared) / "backgrounds" / name).string(), cv::IMREAD_COLOR);
  if (photo.empty()) return std::nullopt;
  return photo;
}

// Markers of every id at random poses, some partly hidden, with the case's degradations.
cv::Mat RenderScene(const SceneCase& c, const cv::Mat& background) {
  const render::Camera camera{c.size.width, c.size.height, 0.86};
  render::Random random(c.seed);
  std::vector<int> ids;
  // Ids count up from 0 and start over at kMarkerIds, so a scene with more markers than ids
  // repeats some.
  for (int i = 0; i < c.markers; ++i) ids.push_back(i % render::kMarkerIds);
  render::PoseBounds bounds;
  // Side limits are given for a frame 1280 wide and scale with the width: 640 gives a minimum of
  // 15 and, for four markers, a maximum of 100. Scenes of more than four use a lower maximum, so
  // that more of them find room.
  bounds.minSide = 30 * c.size.width / 1280.0;
  bounds.maxSide = (c.markers > 4 ? 110 : 200) * c.size.width / 1280.0;
  std::optional<render::Scene> scene = render::RandomScene(camera, ids, bounds, random);
  // If no placement is found, the frame shows only the background, and the test's minimum of quads
  // must then come from that alone.
  if (!scene) scene = render::Scene{};
  for (size_t i = 0; i < scene->markers.size(); ++i) {
    // Takes the second marker and each third one after it: 1, 4 and 7 of ten, only 1 of four.
    if (i % 3 == 1) scene->markers[i].patches.push_back({render::PatchKind::Edge, 0, 0.4});
  }
  render::Degradations degradations;
  degradations.blurSigma = c.blurSigma;
  degradations.noiseSigma = c.noiseSigma;
  degradations.noiseSeed = c.seed;
  return render::RenderFrame(camera, background, *scene, {}, degradations).image;
}

// The grey frame and the quads of both candidate paths, as the detector of that frame size
// finds them.
class CandidateQuads {
 public:
  // The detector is set to the frame's own size before it searches. Both paths add to one list, so
  // a marker found by both appears twice, with corners that may differ slightly. The points are
  // copied by value and do not depend on what a later search does to the detector's quads.
  explicit CandidateQuads(const cv::Mat& frame) {
    detector_.SetResolutionAndFOV(frame.cols, frame.rows, 0.86, 400, 10);
    IplImage image = cvIplImage(frame);
    for (bool useSegments : {false, true}) {
      for (const Quad& quad :
           test::ContourFixture::QuadsOf(QuadsInImage(detector_, &image, useSegments))) {
        Corners corners;
        for (int k = 0; k < 4; ++k) corners[k] = quad.GetCorner(k)->point;
        quads_.push_back(corners);
      }
    }
  }

  // The returned matrix shares its pixels with the detector's image instead of copying them, so it
  // must not be used after this object is gone.
  cv::Mat gray() const { return cv::cvarrToMat(Internals(detector_).grayImage); }
  const std::vector<Corners>& quads() const { return quads_; }

 private:
  Detector detector_;
  std::vector<Corners> quads_;
};

// The guard already supplies the GoogleTest fixture base, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second one.
class SceneWarpTest : public test::QuadThresholdGuard,
                      public ::testing::WithParamInterface<SceneCase> {};

TEST_P(SceneWarpTest, CandidateQuadsEqualOpenCv) {
  const SceneCase& c = GetParam();
  cv::Mat background;
  switch (c.background) {
    case Background::Grey:
      background = render::GreyBackground(c.size, 128);
      break;
    case Background::Clutter:
      background = render::ClutterBackground(c.size, c.seed);
      break;
    case Background::Photograph: {
      const std::optional<cv::Mat> photo = Photograph(c.photograph);
      if (!photo) GTEST_SKIP() << "photograph " << c.photograph << " not at hand";
      background = render::CoverFrame(*photo, c.size);
      break;
    }
  }
  const CandidateQuads candidates(RenderScene(c, background));
  // Keeps the loop below from passing on an empty list. The count covers both paths and any quads
  // in the background, so it does not prove that each marker was found.
  ASSERT_GE(candidates.quads().size(), static_cast<size_t>(c.markers));
  for (size_t i = 0; i < candidates.quads().size(); ++i) {
    SCOPED_TRACE("quad " + std::to_string(i));
    // Code images of 90 and 108 pixels a side, each tested on the grey image the detector itself
    // made from the frame.
    for (int cellSize : {10, 12}) {
      const int side = 9 * cellSize;
      EXPECT_TRUE(SameAsOpenCv(candidates.gray(), {side, side},
                               TransformOf(candidates.quads()[i], side)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneWarpTest, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<SceneCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pemko::detail
