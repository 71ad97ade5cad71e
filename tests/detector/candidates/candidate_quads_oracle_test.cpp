// The fast candidate search against its plain form (candidate_quads_reference.cpp) on many
// rendered frames: both paths must give the very same quads, and the shortcuts they take must
// agree with the OpenCV measures they replace on every contour.
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "detector/candidates/candidates.h"
#include "detector/candidates/candidate_quads_reference.h"
#include "detector/candidates/contour_bounds.h"
#include "render/render.h"
#include "support/contour_fixture.h"
#include "support/detector_access.h"
#include "support/quad_threshold_guard.h"

namespace pemko {
namespace {

using detail::BoundingBoxCanHold;
using detail::ClosedContourLength;

// The photographs when the shared data are at hand, seeded clutter otherwise: either way frames
// full of contours of every size.
std::vector<cv::Mat> Photographs() {
  std::vector<cv::Mat> photos;
  const char* shared = std::getenv("PEMKO_SHARED_DATA");
  if (shared == nullptr) return photos;
  for (const char* name : {"aloeL.jpg", "basketball1.png", "pic4.png", "right01.jpg"}) {
    const std::filesystem::path path = std::filesystem::path(shared) / "backgrounds" / name;
    const cv::Mat photo = cv::imread(path.string(), cv::IMREAD_COLOR);
    if (!photo.empty()) photos.push_back(photo);
  }
  return photos;
}

struct FrameCase {
  std::string name;
  int width;
  int height;
  int markers;
  double blurSigma;
  double noiseSigma;
  double gradientStrength;
  std::uint32_t seed;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

const FrameCase kFrames[] = {
    {"Clean720a", 1280, 720, 4, 0, 0, 0, 1},        {"Clean720b", 1280, 720, 10, 0, 0, 0, 2},
    {"Clean480", 640, 480, 4, 0, 0, 0, 3},          {"Blurred720", 1280, 720, 4, 1.5, 0, 0, 4},
    {"Blurred480", 640, 480, 10, 1.5, 0, 0, 5},     {"Noisy720", 1280, 720, 4, 0, 8, 0, 6},
    {"Noisy480", 640, 480, 1, 0, 8, 0, 7},          {"Gradient720", 1280, 720, 4, 0, 0, 0.4, 8},
    {"Gradient480", 640, 480, 4, 0, 2, 0.4, 9},     {"Large1080", 1920, 1080, 4, 0.8, 3, 0, 10},
};

// Markers of every id at random poses, some with part of an edge or a corner hidden, over a
// photograph or clutter, with the case's degradations.
cv::Mat RenderCase(const FrameCase& c) {
  static const std::vector<cv::Mat> photos = Photographs();
  const render::Camera camera{c.width, c.height, 0.86};
  render::Random random(c.seed);
  const cv::Mat background =
      photos.empty() ? render::ClutterBackground(camera.Size(), c.seed)
                     : render::CoverFrame(photos[c.seed % photos.size()], camera.Size());
  std::vector<int> ids;
  for (int i = 0; i < c.markers; ++i) ids.push_back(i % render::kMarkerIds);
  render::PoseBounds bounds;
  bounds.minSide = 30 * c.width / 1280.0;
  bounds.maxSide = (c.markers > 4 ? 110 : 200) * c.width / 1280.0;
  std::optional<render::Scene> scene = render::RandomScene(camera, ids, bounds, random);
  if (!scene) scene = render::Scene{};
  for (size_t i = 0; i < scene->markers.size(); ++i) {
    if (i % 3 == 1) scene->markers[i].patches.push_back({render::PatchKind::Edge, 0, 0.4});
    if (i % 3 == 2) scene->markers[i].patches.push_back({render::PatchKind::Corner, 1, 0.3});
  }
  render::Degradations degradations;
  degradations.blurSigma = c.blurSigma;
  degradations.noiseSigma = c.noiseSigma;
  degradations.noiseSeed = c.seed;
  degradations.gradientStrength = c.gradientStrength;
  degradations.gradientAngle = 30.0 * c.seed;
  return render::RenderFrame(camera, background, *scene, {}, degradations).image;
}

// A detector set up by SetResolutionAndFOV(width, height, 0.86, 400, 10), and working images
// and storage of its size for the reference search and the contours, which take the detector's
// settings.
class Search {
 public:
  explicit Search(cv::Size size)
      : gray_(cvCreateMat(size.height, size.width, CV_8UC1)),
        binary_(cvCreateMat(size.height, size.width, CV_8UC1)),
        storage_(cvCreateMemStorage(0)) {
    detector_.SetResolutionAndFOV(size.width, size.height, 0.86, 400, 10);
    settings_ = detail::CandidateSettings(detector_);
  }
  ~Search() {
    cvReleaseMemStorage(&storage_);
    cvReleaseMat(&binary_);
    cvReleaseMat(&gray_);
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  std::vector<Quad> Fast(const cv::Mat& frame, bool useSegments) {
    IplImage image = cvIplImage(frame);
    return test::ContourFixture::QuadsOf(detail::QuadsInImage(detector_, &image, useSegments));
  }

  std::vector<Quad> Reference(const cv::Mat& frame, bool useSegments) {
    cvClearMemStorage(storage_);
    IplImage image = cvIplImage(frame);
    return test::ContourFixture::QuadsOf(test::ReferenceCandidateQuads(
        &image, gray_, binary_, storage_, settings_, useSegments));
  }

  // Every contour of the frame's binary image, in the search's storage (valid until the next
  // call).
  std::vector<CvSeq*> Contours(const cv::Mat& frame) {
    cvClearMemStorage(storage_);
    IplImage image = cvIplImage(frame);
    cvCvtColor(&image, gray_, CV_BGR2GRAY);
    cvAdaptiveThreshold(gray_, binary_, 255, CV_ADAPTIVE_THRESH_MEAN_C, CV_THRESH_BINARY_INV, 31,
                        5);
    CvSeq* first = nullptr;
    cvFindContours(binary_, storage_, &first, sizeof(CvContour), CV_RETR_LIST,
                   CV_CHAIN_APPROX_NONE, cvPoint(0, 0));
    std::vector<CvSeq*> contours;
    for (CvSeq* c = first; c != nullptr; c = c->h_next) contours.push_back(c);
    return contours;
  }

 private:
  CvMat* gray_;
  CvMat* binary_;
  CvMemStorage* storage_;
  Detector detector_;
  detail::CandidateSearchSettings settings_{};
};

void ExpectSameQuad(const Quad& fast, const Quad& reference) {
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("corner " + std::to_string(k));
    const Corner& a = *fast.GetCorner(k);
    const Corner& b = *reference.GetCorner(k);
    EXPECT_EQ(a.point.x, b.point.x);
    EXPECT_EQ(a.point.y, b.point.y);
    EXPECT_EQ(a.contourIndex, b.contourIndex);
    EXPECT_EQ(a.edgeCategory, b.edgeCategory);
    EXPECT_EQ(a.breakIndex, b.breakIndex);
  }
  const QuadQuality& a = *fast.GetQuality();
  const QuadQuality& b = *reference.GetQuality();
  EXPECT_EQ(a.isValid, b.isValid);
  EXPECT_EQ(a.supportedPerimeter, b.supportedPerimeter);
  EXPECT_EQ(a.squaredCosineSum, b.squaredCosineSum);
  EXPECT_EQ(a.category, b.category);
}

class CandidateOracleTest : public test::QuadThresholdGuard,
                            public ::testing::WithParamInterface<FrameCase> {};

TEST_P(CandidateOracleTest, FastSearchGivesTheReferenceQuads) {
  const cv::Mat frame = RenderCase(GetParam());
  Search search(frame.size());
  for (bool useSegments : {false, true}) {
    SCOPED_TRACE(useSegments ? "segment path" : "approximation path");
    const std::vector<Quad> reference = search.Reference(frame, useSegments);
    const std::vector<Quad> fast = search.Fast(frame, useSegments);
    ASSERT_EQ(fast.size(), reference.size());
    EXPECT_FALSE(fast.empty());
    for (size_t i = 0; i < fast.size(); ++i) {
      SCOPED_TRACE("quad " + std::to_string(i));
      ExpectSameQuad(fast[i], reference[i]);
    }
  }
}

// The box the contour search stores is the contour's own, and a contour it rules out really
// encloses no more than the smallest quad's area.
TEST_P(CandidateOracleTest, BoundingBoxRulesOutOnlyContoursTooSmall) {
  const cv::Mat frame = RenderCase(GetParam());
  Search search(frame.size());
  int ruledOut = 0;
  for (CvSeq* contour : search.Contours(frame)) {
    const CvRect stored = reinterpret_cast<const CvContour*>(contour)->rect;
    const CvRect computed = cvBoundingRect(contour, 0);
    ASSERT_EQ(stored.x, computed.x);
    ASSERT_EQ(stored.y, computed.y);
    ASSERT_EQ(stored.width, computed.width);
    ASSERT_EQ(stored.height, computed.height);
    if (!BoundingBoxCanHold(contour, Quad::minQuadArea)) {
      ++ruledOut;
      ASSERT_LE(cvContourArea(contour, CV_WHOLE_SEQ, 0), Quad::minQuadArea);
    }
  }
  EXPECT_GT(ruledOut, 0);
}

TEST_P(CandidateOracleTest, ContourLengthIsArcLengthOnEveryContour) {
  const cv::Mat frame = RenderCase(GetParam());
  Search search(frame.size());
  for (CvSeq* contour : search.Contours(frame))
    ASSERT_EQ(ClosedContourLength(contour), cvArcLength(contour, CV_WHOLE_SEQ, 1));
}

INSTANTIATE_TEST_SUITE_P(Frames, CandidateOracleTest, ::testing::ValuesIn(kFrames),
                         [](const auto& info) { return info.param.name; });

// Contours the frame search never makes, for the fallback and the block walk.
struct OddContour {
  std::string name;
  std::vector<CvPoint> points;
};

void PrintTo(const OddContour& c, std::ostream* os) { *os << c.name; }

std::vector<OddContour> OddContours() {
  return {
      {"OnePoint", {{4, 4}}},
      {"TwoPoints", {{4, 4}, {5, 5}}},
      {"RepeatedPoint", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"LongStep", {{0, 0}, {10, 0}, {10, 7}, {0, 7}}},
      {"Square", test::PolygonOutline({{200, 100}, {300, 100}, {300, 200}, {200, 200}})},
      {"Tilted", test::PolygonOutline({{20, 3}, {91, 40}, {55, 111}, {-16, 74}})},
      {"SpansBlocks", test::PolygonOutline({{0, 0}, {2400, 700}, {1700, 3100}, {-700, 2400}})},
  };
}

class ContourLengthTest : public ::testing::TestWithParam<OddContour> {};

// A small storage block splits long contours over many sequence blocks.
TEST_P(ContourLengthTest, EqualsArcLength) {
  CvMemStorage* storage = cvCreateMemStorage(1024);
  CvSeq* contour = cvCreateSeq(CV_SEQ_ELTYPE_POINT | CV_SEQ_KIND_CURVE | CV_SEQ_FLAG_CLOSED,
                               sizeof(CvContour), sizeof(CvPoint), storage);
  for (const CvPoint& p : GetParam().points) cvSeqPush(contour, &p);
  EXPECT_EQ(ClosedContourLength(contour), cvArcLength(contour, CV_WHOLE_SEQ, 1));
  cvReleaseMemStorage(&storage);
}

INSTANTIATE_TEST_SUITE_P(Contours, ContourLengthTest, ::testing::ValuesIn(OddContours()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pemko
