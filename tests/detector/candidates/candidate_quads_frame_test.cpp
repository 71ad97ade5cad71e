// Candidate quads of whole rendered frames, against the exact corners the renderer reports.
#include <gtest/gtest.h>
#include <opencv2/core/core_c.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "detector/candidates/candidates.h"
#include "render/render.h"
#include "support/contour_fixture.h"
#include "support/detector_access.h"
#include "support/quad_threshold_guard.h"

namespace pemko {
namespace {

using Corners = std::array<cv::Point2d, 4>;

// Distance of p from the line through a and b.
double LineDistance(const CvPoint2D32f& p, const cv::Point2d& a, const cv::Point2d& b) {
  const cv::Point2d d = b - a;
  return std::abs((p.x - a.x) * d.y - (p.y - a.y) * d.x) / std::hypot(d.x, d.y);
}

// How far the quad's corners lie from the true outline: for each corner the larger distance from
// the two true edges that meet at its true corner, the worst corner counting, for the best choice
// of the quad's first corner. Only rotations of the corner order are tried, so a quad that runs
// the other way round than `truth` does not match.
//
// A contour runs through the centres of the outermost foreground pixels, up to a pixel inside
// each true edge, so refined corners sit within a pixel of both edges, which at a right-angled
// corner can be up to 1.4 pixels from the corner itself.
double CornerError(const Quad& quad, const Corners& truth) {
  double best = std::numeric_limits<double>::infinity();
  for (int shift = 0; shift < 4; ++shift) {
    double worst = 0;
    for (int k = 0; k < 4; ++k) {
      const CvPoint2D32f& p = quad.GetCorner((shift + k) % 4)->point;
      const cv::Point2d& corner = truth[k];
      worst = std::max({worst, LineDistance(p, truth[(k + 3) % 4], corner),
                        LineDistance(p, corner, truth[(k + 1) % 4])});
    }
    best = std::min(best, worst);
  }
  return best;
}

// Every turn of the outline bends clockwise on the image (y down). Meant for convex quads; a
// concave one (clutter can give one) only has its first turn made clockwise.
bool IsClockwise(const Quad& quad) {
  for (int k = 0; k < 4; ++k) {
    const CvPoint2D32f& a = quad.GetCorner(k)->point;
    const CvPoint2D32f& b = quad.GetCorner((k + 1) % 4)->point;
    const CvPoint2D32f& c = quad.GetCorner((k + 2) % 4)->point;
    if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) <= 0) return false;
  }
  return true;
}

constexpr double kTolerance = 1.0;

double BestError(const std::vector<Quad>& quads, const Corners& truth) {
  double best = std::numeric_limits<double>::infinity();
  for (const Quad& quad : quads) best = std::min(best, CornerError(quad, truth));
  return best;
}

// The first quad on `truth` within the tolerance, or null.
const Quad* QuadOn(const std::vector<Quad>& quads, const Corners& truth) {
  for (const Quad& quad : quads) {
    if (CornerError(quad, truth) < kTolerance) return &quad;
  }
  return nullptr;
}

void ExpectAllClockwise(const std::vector<Quad>& quads) {
  for (size_t i = 0; i < quads.size(); ++i) {
    EXPECT_TRUE(IsClockwise(quads[i])) << "quad " << i;
  }
}

// The candidate search of a detector set up by SetResolutionAndFOV(width, height, 0.86, 400,
// 10): every threshold scaled by the pixel count against 1280 x 720.
class CandidateSearch {
 public:
  explicit CandidateSearch(const render::Camera& camera) {
    detector_.SetResolutionAndFOV(camera.width, camera.height, 0.86, 400, 10);
  }

  std::vector<Quad> Run(const cv::Mat& frame, bool useSegments) {
    IplImage image = cvIplImage(frame);
    return test::ContourFixture::QuadsOf(detail::QuadsInImage(detector_, &image, useSegments));
  }

 private:
  Detector detector_;
};

const char* PathName(bool useSegments) { return useSegments ? "Segments" : "Approximation"; }

// A marker's pose by what the image shows, relative to the frame size.
struct Placement {
  std::string name;
  double tiltBack;
  double tiltSide;
  double roll;
  double blurSigma;
  double noiseSigma;
};

const Placement kPlacements[] = {
    {"Facing", 0, 0, 0, 0, 0},
    {"Tilted", 25, 10, 20, 0, 0},
    {"TiltedBlurredNoisy", 20, -15, -35, 0.8, 3},
};

void PrintTo(const Placement& placement, std::ostream* os) { *os << placement.name; }

render::Degradations DegradationsOf(const Placement& placement) {
  render::Degradations degradations;
  degradations.blurSigma = placement.blurSigma;
  degradations.noiseSigma = placement.noiseSigma;
  degradations.noiseSeed = 7;
  return degradations;
}

// Sides in pixels (facing the camera) that suit a frame: the black square takes about a quarter
// of the frame's height.
double MarkerSide(const render::Camera& camera) { return camera.height / 4.0; }

// The centre lies off the pixel grid, as in a real frame: a facing square on whole pixels would
// put its edges through pixel centres, a row of half-covered pixels right at the threshold.
render::Pose PoseOf(const render::Camera& camera, const Placement& placement, double side) {
  const cv::Point2d centre(camera.width * 0.45 + 0.37, camera.height * 0.55 + 0.21);
  return render::MakePose(camera, {centre, side, placement.tiltBack, placement.tiltSide,
                                   placement.roll});
}

constexpr float kInk = 20;
constexpr float kPaper = 235;

// A plain black square ring on white: its outer and its inner boundary are both quads. It is
// narrow enough that the 31-pixel threshold window keeps it solid (from about 15 pixels on, a
// dark band comes out hollow), and wide enough that blur leaves its inner corners sharp.
constexpr double kRingPixels = 10;

double RingSide(const render::Camera& camera) { return camera.height / 3.0; }

struct RingFrame {
  cv::Mat image;
  Corners outer;
  Corners inner;
};

RingFrame RenderRing(const render::Camera& camera, const Placement& placement, double side,
                     double ringPixels) {
  const render::Pose pose = PoseOf(camera, placement, side);
  const render::Projector projector(camera, pose);
  const std::array<cv::Point3d, 4> outerModel = render::ModelCorners();
  const double innerScale = 1 - 2 * ringPixels / side;
  std::array<cv::Point3d, 4> innerModel;
  for (int k = 0; k < 4; ++k) innerModel[k] = outerModel[k] * innerScale;

  RingFrame ring;
  render::Polygon outline;
  for (int k = 0; k < 4; ++k) {
    ring.outer[k] = projector.Project(outerModel[k]);
    ring.inner[k] = projector.Project(innerModel[k]);
    outline.push_back(ring.outer[k]);
  }
  // Four trapezoids that tile the ring, so that their shared edges add up exactly.
  cv::Mat frame = render::GreyBackground(camera.Size(), kPaper);
  render::CoverageLayer layer(render::TouchedPixels(outline, camera.Size()));
  for (int k = 0; k < 4; ++k) {
    const int next = (k + 1) % 4;
    layer.AddConvex({ring.outer[k], ring.outer[next], ring.inner[next], ring.inner[k]}, kInk);
  }
  layer.CompositeOnto(frame);
  render::Degrade(frame, DegradationsOf(placement));
  ring.image = render::Quantise(frame);
  return ring;
}

render::Frame RenderMarker(const render::Camera& camera, const cv::Mat& background,
                           const Placement& placement, std::vector<render::Patch> patches = {}) {
  render::Scene scene;
  scene.markers.push_back(
      {3, PoseOf(camera, placement, MarkerSide(camera)), std::move(patches)});
  render::MarkerStyle style;
  style.ink = kInk;
  style.paper = kPaper;
  return render::RenderFrame(camera, background, scene, style, DegradationsOf(placement));
}

const render::Camera kCameras[] = {{1280, 720, 0.86}, {640, 480, 0.86}};

std::string CameraName(const render::Camera& camera) {
  return std::to_string(camera.width) + "x" + std::to_string(camera.height);
}

using FrameCase = std::tuple<render::Camera, bool, Placement>;

std::string FrameCaseName(const ::testing::TestParamInfo<FrameCase>& info) {
  return CameraName(std::get<0>(info.param)) + "_" + PathName(std::get<1>(info.param)) + "_" +
         std::get<2>(info.param).name;
}

class CandidateFrameTest : public test::QuadThresholdGuard,
                           public ::testing::WithParamInterface<FrameCase> {
 protected:
  const render::Camera& Camera() const { return std::get<0>(GetParam()); }
  bool UseSegments() const { return std::get<1>(GetParam()); }
  const Placement& PlacementCase() const { return std::get<2>(GetParam()); }
};

// The ring's outer and inner boundaries each become a clockwise quad on the true corners, and
// nothing else does.
TEST_P(CandidateFrameTest, RingGivesOuterAndInnerQuads) {
  const RingFrame ring = RenderRing(Camera(), PlacementCase(), RingSide(Camera()), kRingPixels);
  CandidateSearch search(Camera());
  const std::vector<Quad> quads = search.Run(ring.image, UseSegments());

  ASSERT_EQ(quads.size(), 2u);
  EXPECT_LT(BestError(quads, ring.outer), kTolerance);
  EXPECT_LT(BestError(quads, ring.inner), kTolerance);
  ExpectAllClockwise(quads);
  // Noise can put an extra breakpoint on an edge, and the segment path then reads the outline
  // as one with a partial edge; a clean outline has four breakpoints.
  if (PlacementCase().noiseSigma == 0) {
    for (const Quad& quad : quads) EXPECT_EQ(quad.GetQuality()->category, QUAD_COMPLETE);
  }
}

TEST_P(CandidateFrameTest, MarkerOutlineIsAmongTheQuads) {
  const render::Frame frame =
      RenderMarker(Camera(), render::GreyBackground(Camera().Size(), kPaper), PlacementCase());
  CandidateSearch search(Camera());
  const std::vector<Quad> quads = search.Run(frame.image, UseSegments());

  EXPECT_LT(BestError(quads, frame.truth.markers[0].corners), kTolerance);
  ExpectAllClockwise(quads);
}

// A bright patch over 40 % of one edge breaks the outline: the segment path still assembles the
// marker, as a quad with one partial edge; the polygon approximation cannot.
TEST_P(CandidateFrameTest, PartlyHiddenEdgeIsFoundOnlyBySegments) {
  const render::Frame frame =
      RenderMarker(Camera(), render::GreyBackground(Camera().Size(), kPaper), PlacementCase(),
                   {render::Patch{render::PatchKind::Edge, 1, 0.4}});
  CandidateSearch search(Camera());
  const std::vector<Quad> quads = search.Run(frame.image, UseSegments());
  const Corners& truth = frame.truth.markers[0].corners;

  ExpectAllClockwise(quads);
  if (!UseSegments()) {
    EXPECT_GT(BestError(quads, truth), 3 * kTolerance);
    return;
  }
  const Quad* found = QuadOn(quads, truth);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetQuality()->category, QUAD_ONE_PARTIAL_EDGE);
}

INSTANTIATE_TEST_SUITE_P(Frames, CandidateFrameTest,
                         ::testing::Combine(::testing::ValuesIn(kCameras), ::testing::Bool(),
                                            ::testing::ValuesIn(kPlacements)),
                         FrameCaseName);

using PathCase = std::tuple<render::Camera, bool>;

std::string PathCaseName(const ::testing::TestParamInfo<PathCase>& info) {
  return CameraName(std::get<0>(info.param)) + "_" + PathName(std::get<1>(info.param));
}

class CandidateUniformFrameTest : public test::QuadThresholdGuard,
                                  public ::testing::WithParamInterface<PathCase> {};

// No pixel lies below its neighbourhood's mean: nothing is foreground.
TEST_P(CandidateUniformFrameTest, UniformGreyFrameGivesNoQuad) {
  const render::Camera& camera = std::get<0>(GetParam());
  const cv::Mat frame(camera.Size(), CV_8UC3, cv::Scalar::all(128));
  CandidateSearch search(camera);
  EXPECT_TRUE(search.Run(frame, std::get<1>(GetParam())).empty());
}

INSTANTIATE_TEST_SUITE_P(Frames, CandidateUniformFrameTest,
                         ::testing::Combine(::testing::ValuesIn(kCameras), ::testing::Bool()),
                         PathCaseName);

class CandidateThickRingTest : public test::QuadThresholdGuard,
                               public ::testing::WithParamInterface<PathCase> {};

// A dark band wider than about half the threshold window comes out hollow: besides the ring's
// own two boundaries the search returns quads inside the band.
TEST_P(CandidateThickRingTest, ThickRingGivesExtraQuadsInsideTheBand) {
  const render::Camera& camera = std::get<0>(GetParam());
  const RingFrame ring = RenderRing(camera, kPlacements[0], RingSide(camera), 4 * kRingPixels);
  CandidateSearch search(camera);
  const std::vector<Quad> quads = search.Run(ring.image, std::get<1>(GetParam()));

  EXPECT_GT(quads.size(), 2u);
  EXPECT_LT(BestError(quads, ring.outer), kTolerance);
  EXPECT_LT(BestError(quads, ring.inner), kTolerance);
  ExpectAllClockwise(quads);
}

INSTANTIATE_TEST_SUITE_P(Frames, CandidateThickRingTest,
                         ::testing::Combine(::testing::ValuesIn(kCameras), ::testing::Bool()),
                         PathCaseName);

// A photograph brings clutter, texture and many contours; the marker's quad must still come out.
class CandidatePhotoTest : public test::QuadThresholdGuard,
                           public ::testing::WithParamInterface<bool> {};

TEST_P(CandidatePhotoTest, MarkerOnAPhotographIsAmongTheQuads) {
  const char* shared = std::getenv("PEMKO_SHARED_DATA");
  if (shared == nullptr) GTEST_SKIP() << "PEMKO_SHARED_DATA is not set";
  const std::filesystem::path photo =
      std::filesystem::path(shared) / "backgrounds" / "right01.jpg";
  if (!std::filesystem::exists(photo)) GTEST_SKIP() << photo << " is absent";

  const render::Camera camera{640, 480, 0.86};
  const cv::Mat background = render::PhotoBackground(camera.Size(), photo.string());
  ASSERT_FALSE(background.empty());
  const render::Frame frame = RenderMarker(camera, background, kPlacements[1]);
  CandidateSearch search(camera);
  const std::vector<Quad> quads = search.Run(frame.image, GetParam());

  const Quad* found = QuadOn(quads, frame.truth.markers[0].corners);
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(IsClockwise(*found));
}

INSTANTIATE_TEST_SUITE_P(Paths, CandidatePhotoTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(PathName(info.param)); });

}  // namespace

namespace render {

void PrintTo(const Camera& camera, std::ostream* os) {
  *os << camera.width << "x" << camera.height;
}

}  // namespace render
}  // namespace pemko
