// The per-contour steps of the candidate search and the final refinement and orientation, on
// hand-made contours.
#include <gtest/gtest.h>
#include <opencv2/imgproc/imgproc_c.h>

#include <string>
#include <vector>

#include "detector/candidates/candidates.h"
#include "support/contour_fixture.h"
#include "support/quad_threshold_guard.h"

namespace pemko {
namespace {

using detail::AppendApproximatedQuad;
using detail::AppendSegmentQuads;
using detail::CandidateSearchSettings;
using detail::RefineAndOrientQuads;
using test::ContourFixture;
using test::PolygonOutline;

// What the detector sets for a 1280 x 720 frame with the host's thresholds, and the class-wide
// quad thresholds as they stand.
CandidateSearchSettings Settings() {
  return {8, 16, 45, 15, {1280, 720}, detail::ClassWideQuadThresholds()};
}

// Clockwise on the image (y down), starting top-left.
const std::vector<CvPoint> kSquare{{200, 100}, {300, 100}, {300, 200}, {200, 200}};

class CandidateContourTest : public test::QuadThresholdGuard {
 protected:
  void SetUp() override {
    QuadThresholdGuard::SetUp();
    Quad::minQuadArea = 400;
    Quad::minQuadEdgeLength = 10;
  }

  std::vector<Quad> SegmentQuads(const CvSeq* contour) {
    CvSeq* quads = fixture_.NewQuadSeq();
    AppendSegmentQuads(contour, fixture_.NewIntSeq(), fixture_.NewIntSeq(), quads, Settings(),
                       workspace_);
    return ContourFixture::QuadsOf(quads);
  }

  std::vector<Quad> ApproximatedQuads(CvSeq* contour) {
    CvSeq* quads = fixture_.NewQuadSeq();
    AppendApproximatedQuad(contour, quads, detail::ClassWideQuadThresholds(), workspace_);
    return ContourFixture::QuadsOf(quads);
  }

  ContourFixture fixture_;
  detail::Workspace workspace_;
};

const CvPoint& ContourPoint(const CvSeq* contour, int index) {
  return *reinterpret_cast<const CvPoint*>(cvGetSeqElem(contour, index));
}

bool SamePoint(const CvPoint2D32f& a, const CvPoint& b) { return a.x == b.x && a.y == b.y; }

// The corner of `quad` that lies on `vertex`, or -1.
int CornerAt(const Quad& quad, const CvPoint& vertex) {
  for (int k = 0; k < 4; ++k) {
    if (SamePoint(quad.GetCorner(k)->point, vertex)) return k;
  }
  return -1;
}

// The quad's corners are the polygon's vertices in the polygon's turning order, whatever vertex
// comes first, each at a contour point of its own index.
void ExpectCornersOnVertices(const Quad& quad, const CvSeq* contour,
                             const std::vector<CvPoint>& vertices) {
  const int first = CornerAt(quad, vertices[0]);
  ASSERT_NE(first, -1);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("vertex " + std::to_string(k));
    const Corner* corner = quad.GetCorner((first + k) % 4);
    EXPECT_TRUE(SamePoint(corner->point, vertices[k]));
    EXPECT_TRUE(SamePoint(corner->point, ContourPoint(contour, corner->contourIndex)));
    EXPECT_EQ(corner->edgeCategory, EDGE_COMPLETE);
    EXPECT_EQ(corner->breakIndex, -1);
  }
}

TEST_F(CandidateContourTest, ApproximationOfASquareOutlineGivesItsFourCorners) {
  CvSeq* contour = fixture_.MakeContour(PolygonOutline(kSquare));
  const std::vector<Quad> quads = ApproximatedQuads(contour);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_TRUE(quads[0].GetQuality()->isValid);
  EXPECT_EQ(quads[0].GetQuality()->category, QUAD_COMPLETE);
  ExpectCornersOnVertices(quads[0], contour, kSquare);
}

TEST_F(CandidateContourTest, SegmentPathOnASquareOutlineGivesOneCompleteQuad) {
  CvSeq* contour = fixture_.MakeContour(PolygonOutline(kSquare));
  const std::vector<Quad> quads = SegmentQuads(contour);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].GetQuality()->category, QUAD_COMPLETE);
  ExpectCornersOnVertices(quads[0], contour, kSquare);
}

// The segment lists are shared by all contours of a frame: each contour's quads come from its
// own segments only.
TEST_F(CandidateContourTest, SegmentListsReusedAcrossContours) {
  const std::vector<CvPoint> other{{500, 300}, {660, 300}, {660, 420}, {500, 420}};
  CvSeq* first = fixture_.MakeContour(PolygonOutline(kSquare));
  CvSeq* second = fixture_.MakeContour(PolygonOutline(other));
  CvSeq* segments = fixture_.NewIntSeq();
  CvSeq* pruned = fixture_.NewIntSeq();
  CvSeq* quadSeq = fixture_.NewQuadSeq();
  AppendSegmentQuads(first, segments, pruned, quadSeq, Settings(), workspace_);
  AppendSegmentQuads(second, segments, pruned, quadSeq, Settings(), workspace_);

  const std::vector<Quad> quads = ContourFixture::QuadsOf(quadSeq);
  ASSERT_EQ(quads.size(), 2u);
  {
    SCOPED_TRACE("first contour");
    ExpectCornersOnVertices(quads[0], first, kSquare);
  }
  {
    SCOPED_TRACE("second contour");
    ExpectCornersOnVertices(quads[1], second, other);
  }
}

// A polygon that the approximation keeps as it is, and whether it becomes a quad.
struct PolygonCase {
  std::string name;
  std::vector<CvPoint> vertices;
  bool givesQuad;
};

class ApproximatedPolygonTest : public CandidateContourTest,
                                public ::testing::WithParamInterface<PolygonCase> {};

TEST_P(ApproximatedPolygonTest, OnlyValidConvexQuadrilateralsBecomeQuads) {
  CvSeq* contour = fixture_.MakeContour(PolygonOutline(GetParam().vertices));
  const CvSeq* polygon = cvApproxPoly(contour, sizeof(CvContour), fixture_.storage(),
                                      CV_POLY_APPROX_DP, 0.035 * cvArcLength(contour), 0);
  ASSERT_EQ(polygon->total, static_cast<int>(GetParam().vertices.size()));
  EXPECT_EQ(ApproximatedQuads(contour).size(), GetParam().givesQuad ? 1u : 0u);
}

const PolygonCase kPolygons[] = {
    {"Square", kSquare, true},
    {"Kite", {{200, 100}, {300, 160}, {200, 260}, {140, 160}}, true},
    {"Triangle", {{200, 100}, {320, 220}, {100, 240}}, false},
    {"Pentagon", {{200, 80}, {295, 149}, {259, 261}, {141, 261}, {105, 149}}, false},
    // Four vertices, one of them pointing inwards; its angles and area would pass the scoring.
    {"Arrowhead", {{200, 100}, {300, 300}, {200, 260}, {100, 300}}, false},
    // Convex and large, but with 20-degree angles, which the quad scoring rejects.
    {"FlatRhombus", {{100, 100}, {200, 100}, {294, 134}, {194, 134}}, false},
};

INSTANTIATE_TEST_SUITE_P(Polygons, ApproximatedPolygonTest, ::testing::ValuesIn(kPolygons),
                         [](const auto& info) { return info.param.name; });

// The contour-area test is strict: a contour whose area equals the threshold is skipped, one
// unit more is enough. The square's own quad scoring accepts an area equal to the threshold, so
// only the contour test can drop it.
struct AreaCase {
  bool useSegments;
  double thresholdBelowArea;
  bool givesQuad;
};

class ContourAreaThresholdTest : public CandidateContourTest,
                                 public ::testing::WithParamInterface<AreaCase> {};

TEST_P(ContourAreaThresholdTest, ContourAreaMustExceedMinQuadArea) {
  CvSeq* contour = fixture_.MakeContour(PolygonOutline(kSquare));
  const double area = cvContourArea(contour, CV_WHOLE_SEQ, 0);
  ASSERT_EQ(area, 10000.0);
  Quad::minQuadArea = area - GetParam().thresholdBelowArea;

  const std::vector<Quad> quads =
      GetParam().useSegments ? SegmentQuads(contour) : ApproximatedQuads(contour);
  EXPECT_EQ(quads.size(), GetParam().givesQuad ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, ContourAreaThresholdTest,
                         ::testing::Values(AreaCase{true, 0, false}, AreaCase{true, 1, true},
                                           AreaCase{false, 0, false}, AreaCase{false, 1, true}),
                         [](const auto& info) {
                           return std::string(info.param.useSegments ? "Segments"
                                                                     : "Approximation") +
                                  (info.param.givesQuad ? "_AreaAboveThreshold"
                                                        : "_AreaEqualToThreshold");
                         });

// A contour may pass a pixel twice (a one-pixel spur); a corner on such a pixel takes the first
// of its indices, also when the contour is spread over several sequence blocks.
class RevisitedVertexTest : public CandidateContourTest,
                            public ::testing::WithParamInterface<int> {};

TEST_P(RevisitedVertexTest, CornerTakesTheFirstIndexOfItsPoint) {
  std::vector<int> vertexIndices;
  std::vector<CvPoint> points = PolygonOutline(kSquare, &vertexIndices);
  // At the bottom-right corner, step one pixel into the square and back.
  const int corner = vertexIndices[2];
  points.insert(points.begin() + corner + 1, {cvPoint(299, 199), kSquare[2]});
  const int blockPoints = GetParam();
  CvSeq* contour = blockPoints > 0 ? fixture_.MakeFragmentedContour(points, blockPoints)
                                   : fixture_.MakeContour(points);

  const std::vector<Quad> quads = ApproximatedQuads(contour);
  ASSERT_EQ(quads.size(), 1u);
  const int k = CornerAt(quads[0], kSquare[2]);
  ASSERT_NE(k, -1);
  EXPECT_EQ(quads[0].GetCorner(k)->contourIndex, corner);
  ExpectCornersOnVertices(quads[0], contour, kSquare);
}

INSTANTIATE_TEST_SUITE_P(Blocks, RevisitedVertexTest, ::testing::Values(0, 37),
                         [](const auto& info) {
                           return info.param > 0 ? std::string("Fragmented")
                                                 : std::string("OneBlock");
                         });

// Refinement and orientation on quads built by hand on exact square outlines. The corners start
// a pixel off the outline's corners, so that refinement shows, and all their fields differ, so
// that a swap shows in each of them.
struct OrientationCase {
  std::string name;
  std::vector<CvPoint> vertices;
  bool partialClosingEdge;
  bool arrivesClockwise;
};

class OrientationTest : public CandidateContourTest,
                        public ::testing::WithParamInterface<OrientationCase> {
 protected:
  // Corner k at contour index of vertex k; with a partial closing edge its two backed pieces are
  // the first and the last 30 points of that edge.
  Quad BuildQuad(const CvSeq* contour, const std::vector<int>& vertexIndices) const {
    Corner corners[4];
    for (int k = 0; k < 4; ++k) {
      const CvPoint& vertex = GetParam().vertices[k];
      corners[k] = Corner(cvPoint2D32f(vertex.x + 1, vertex.y - 1), vertexIndices[k],
                          EDGE_COMPLETE, -1);
    }
    if (GetParam().partialClosingEdge) {
      corners[3].edgeCategory = EDGE_PARTIAL;
      corners[3].breakIndex = vertexIndices[3] + 30;
      corners[0].breakIndex = contour->total - 30;
    }
    return Quad(contour, corners);
  }
};

void ExpectCorner(const Corner& actual, const CvPoint& point, const Corner& fields) {
  EXPECT_NEAR(actual.point.x, point.x, 1e-3);
  EXPECT_NEAR(actual.point.y, point.y, 1e-3);
  EXPECT_EQ(actual.contourIndex, fields.contourIndex);
  EXPECT_EQ(actual.edgeCategory, fields.edgeCategory);
  EXPECT_EQ(actual.breakIndex, fields.breakIndex);
}

TEST_P(OrientationTest, RefinedOnTheOutlineThenCounterClockwiseOnesHaveCorners1And3Exchanged) {
  std::vector<int> vertexIndices;
  const std::vector<CvPoint>& vertices = GetParam().vertices;
  const CvSeq* contour = fixture_.MakeContour(PolygonOutline(vertices, &vertexIndices));
  const Quad built = BuildQuad(contour, vertexIndices);
  ASSERT_TRUE(built.GetQuality()->isValid);
  CvSeq* quadSeq = fixture_.NewQuadSeq();
  cvSeqPush(quadSeq, &built);

  RefineAndOrientQuads(quadSeq, workspace_.refinement);

  const Quad& result = *reinterpret_cast<const Quad*>(cvGetSeqElem(quadSeq, 0));
  const int order[2][4] = {{0, 3, 2, 1}, {0, 1, 2, 3}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("corner " + std::to_string(k));
    const int from = order[GetParam().arrivesClockwise][k];
    ExpectCorner(*result.GetCorner(k), vertices[from], *built.GetCorner(from));
  }
  const QuadQuality* quality = result.GetQuality();
  const QuadQuality* builtQuality = built.GetQuality();
  EXPECT_EQ(quality->isValid, builtQuality->isValid);
  EXPECT_EQ(quality->supportedPerimeter, builtQuality->supportedPerimeter);
  EXPECT_EQ(quality->squaredCosineSum, builtQuality->squaredCosineSum);
  EXPECT_EQ(quality->category, builtQuality->category);
}

const std::vector<CvPoint> kCounterClockwiseSquare{kSquare[0], kSquare[3], kSquare[2], kSquare[1]};

INSTANTIATE_TEST_SUITE_P(
    Quads, OrientationTest,
    ::testing::Values(OrientationCase{"Clockwise", kSquare, false, true},
                      OrientationCase{"CounterClockwise", kCounterClockwiseSquare, false, false},
                      OrientationCase{"ClockwisePartialEdge", kSquare, true, true},
                      OrientationCase{"CounterClockwisePartialEdge", kCounterClockwiseSquare, true,
                                      false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pemko
