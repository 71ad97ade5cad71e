/*
 * Checks the order that IsBetterThan gives two quads, and by which contour corners CheckCollision
 * matches a candidate with a kept quad. Table rows supply the qualities or contour indices; QuadAt
 * builds the quads and WithQuality replaces the computed quality, so geometry does not affect the
 * outcome. Ranking is asked both ways because the perimeter margin is a fifth of the asking quad's
 * own perimeter, so one answer does not give the other.
 */
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "pemko.h"
#include "support/contour_fixture.h"

namespace pemko {
namespace {

using test::ContourFixture;

// A 50 x 50 square whose corners carry the given contour indices.
Quad QuadAt(const CvSeq* contour, const std::array<int, 4>& indices) {
  const CvPoint2D32f points[4] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
  Corner corners[4];
  // With all edges complete the quad can be built without a contour, so the ranking tests pass
  // nullptr.
  for (int k = 0; k < 4; ++k) corners[k] = Corner(points[k], indices[k], EDGE_COMPLETE, -1);
  return Quad(contour, corners);
}

// Rankings depend on the quality alone; set it directly rather than search for corners that
// score exactly so.
Quad WithQuality(Quad quad, const QuadQuality& quality) {
  *const_cast<QuadQuality*>(quad.GetQuality()) = quality;
  // The write above is defined because quad is a non-const copy, and it lasts because GetQuality
  // points into that copy.
  return quad;
}

struct RankCase {
  std::string name;
  QuadQuality a;
  QuadQuality b;
  // Both flags may be false, for equal quads or when the two margins disagree; no row expects both
  // true.
  bool aBetter;
  bool bBetter;
};

// Found by argument-dependent lookup, so it must stay in the namespace of RankCase; without it
// googletest would print a failing row as raw bytes.
void PrintTo(const RankCase& c, std::ostream* os) { *os << c.name; }

class IsBetterThan : public testing::TestWithParam<RankCase> {};

TEST_P(IsBetterThan, BothWays) {
  const Quad a = WithQuality(QuadAt(nullptr, {1, 2, 3, 4}), GetParam().a);
  const Quad b = WithQuality(QuadAt(nullptr, {1, 2, 3, 4}), GetParam().b);
  EXPECT_EQ(a.IsBetterThan(b), GetParam().aBetter);
  EXPECT_EQ(b.IsBetterThan(a), GetParam().bBetter);
}

QuadQuality Complete(double perimeter, double cosines) {
  return QuadQuality(true, perimeter, cosines, QUAD_COMPLETE);
}

// In LongerPerimeterWins the difference of 10 is within both margins, 20 and 22, and the cosine
// sums tie, so the longer perimeter decides.
INSTANTIATE_TEST_SUITE_P(
    Pairs, IsBetterThan,
    testing::ValuesIn(std::vector<RankCase>{
        {"ValidBeatsInvalid", QuadQuality(true, 100, 0.5, QUAD_ONE_PARTIAL_EDGE),
         QuadQuality(false, 500, 0, QUAD_COMPLETE), true, false},
        {"LowerCategoryBeatsLongerPerimeter", Complete(100, 0.5),
         QuadQuality(true, 400, 0, QUAD_ONE_PARTIAL_EDGE), true, false},
        {"ReservedRanksFirst", QuadQuality(true, 100, 0.5, QUAD_RESERVED), Complete(400, 0),
         true, false},
        // |-21| > 20 decides for b against a; 21 <= 24.2 and 0.5 > 0.1 decide for a against b.
        {"NeitherIsBetter", Complete(100, 0.0), Complete(121, 0.5), false, false},
        {"LongerPerimeterWins", Complete(100, 0.0), Complete(110, 0.0), false, true},
        {"SquarerCornersWinWithinThePerimeterMargin", Complete(100, 0.1), Complete(105, 0.5),
         true, false},
        // For a, a difference of exactly its fifth does not decide, the cosine sums do; for b
        // the same 20 exceed its own fifth, 16.
        {"PerimeterMarginIsExclusive", Complete(100, 0.5), Complete(80, 0.0), false, false},
        {"EqualQuadsAreNotBetter", Complete(100, 0.2), Complete(100, 0.2), false, false},
        {"InvalidQuadsAreNotBetter", QuadQuality(), QuadQuality(), false, false},
    }),
    [](const testing::TestParamInfo<RankCase>& info) { return info.param.name; });

struct CollisionCase {
  std::string name;
  std::array<int, 4> candidate;
  // Given to the candidate only; with QUAD_TWO_PARTIAL_EDGES corner 1 is compared and corner 0 is
  // not.
  QuadCategory category;
  bool collides;
};

void PrintTo(const CollisionCase& c, std::ostream* os) { *os << c.name; }

class CheckCollision : public testing::TestWithParam<CollisionCase> {};

// The kept quad has the contour indices 10, 20, 30, 40.
TEST_P(CheckCollision, ComparesTheCandidatesFirstAndLastContourCorners) {
  ContourFixture fixture;
  const CvSeq* contour = fixture.MakeContour({{0, 0}});
  const CvSeq* otherContour = fixture.MakeContour({{0, 0}});
  const Quad kept = QuadAt(contour, {10, 20, 30, 40});
  const QuadQuality quality(true, 200, 0, GetParam().category);
  const Quad candidate = WithQuality(QuadAt(contour, GetParam().candidate), quality);
  EXPECT_EQ(kept.CheckCollision(candidate), GetParam().collides);
  // The same indices on another contour must not collide, even though both contours hold the same
  // single point.
  const Quad elsewhere = WithQuality(QuadAt(otherContour, GetParam().candidate), quality);
  EXPECT_FALSE(kept.CheckCollision(elsewhere));
}

INSTANTIATE_TEST_SUITE_P(
    Candidates, CheckCollision,
    testing::ValuesIn(std::vector<CollisionCase>{
        {"Corner0Shared", {40, 50, 60, 70}, QUAD_COMPLETE, true},
        {"Corner3Shared", {45, 50, 60, 10}, QUAD_COMPLETE, true},
        {"Corner1NotCompared", {50, 20, 60, 70}, QUAD_COMPLETE, false},
        {"Corner2NotCompared", {50, 60, 30, 70}, QUAD_ONE_PARTIAL_EDGE, false},
        {"RebuiltCornerComparesCorner1", {50, 20, 60, 70}, QUAD_TWO_PARTIAL_EDGES, true},
        {"RebuiltCorner0NotCompared", {40, 50, 60, 70}, QUAD_TWO_PARTIAL_EDGES, false},
        {"NothingShared", {11, 21, 31, 41}, QUAD_COMPLETE, false},
    }),
    [](const testing::TestParamInfo<CollisionCase>& info) { return info.param.name; });

TEST(CheckCollisionDirection, OnlyTheCandidatesCornersAreLookedUp) {
  ContourFixture fixture;
  const CvSeq* contour = fixture.MakeContour({{0, 0}});
  const Quad a = QuadAt(contour, {10, 20, 30, 40});
  const Quad b = QuadAt(contour, {50, 60, 70, 20});
  // Corner 3 of b, 20, is among a's indices; the other way round, a's 10 and 40 are not among 50,
  // 60, 70, 20.
  EXPECT_TRUE(a.CheckCollision(b));
  EXPECT_FALSE(b.CheckCollision(a));
}

}  // namespace
}  // namespace pemko
