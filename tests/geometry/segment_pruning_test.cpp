/*
 * Checks RemoveUnnecessarySegments, which thins a closed contour's list of breakpoints by dropping
 * those where the outline hardly turns. Hand-made cases feed it a square or a small polygon and
 * compare the output with a list worked out in advance. A randomised test instead segments polygon
 * outlines with FindLineSegmentsInContour, prunes the result and demands the same list from
 * ReferencePruning. The fixture supplies the OpenCV sequences, and breakpoints are indices into
 * the contour's points throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "pemko.h"
#include "support/contour_fixture.h"

namespace pemko::test {
namespace {

// The plain form of the pruning, a linked table with entries deleted as they merge, kept as the
// reference for the compacting one.
std::vector<int> ReferencePruning(const CvSeq* contour, const std::vector<int>& breakpoints,
                                  double lengthThreshold, double shortAngle, double longAngle) {
  // Lists of fewer than five breakpoints come back unchanged, however straight they run, so a
  // quadrilateral or triangle is not reduced further.
  if (breakpoints.size() < 5) return breakpoints;
  auto point = [&](int i) { return *reinterpret_cast<const CvPoint*>(cvGetSeqElem(contour, i)); };
  struct Entry {
    int start;
    int x, y;
    double length;
  };
  std::list<Entry> table;
  for (size_t s = 0; s < breakpoints.size(); ++s) {
    const CvPoint a = point(breakpoints[s]);
    // The modulo closes the ring: the last entry is the segment from the last breakpoint back to
    // the first.
    const CvPoint b = point(breakpoints[(s + 1) % breakpoints.size()]);
    const int x = b.x - a.x;
    const int y = b.y - a.y;
    table.push_back({breakpoints[s], x, y, std::sqrt(double(x) * x + double(y) * y)});
  }
  // Tells whether the breakpoint between u and v may go. The length of the outgoing segment v
  // picks the limit, and the comparison is strict. A zero-length segment gives 0/0, and a cosine
  // rounded above 1 makes acos return NaN; both compare false, so the breakpoint stays.
  auto removable = [&](const Entry& u, const Entry& v) {
    const double angle =
        std::acos(static_cast<double>(u.x * v.x + u.y * v.y) / (u.length * v.length)) *
        57.29577951308232;
    return angle < (v.length < lengthThreshold ? shortAngle : longAngle);
  };
  // Adding the vectors gives the chord from the start of the first segment to the end of the
  // second, so its length is recomputed from the sum and not added up.
  auto merge = [](Entry& into, const Entry& next) {
    into.x += next.x;
    into.y += next.y;
    into.length = std::sqrt(double(into.x) * into.x + double(into.y) * into.y);
  };
  // The seam comes first: while the closing segment runs straight on into the front one, it
  // absorbs it and the first breakpoint disappears. For {8, 20, 45, 70, 95} on the square, (0,
  // -13) and (0, -12) merge and the list then starts at 20.
  while (removable(table.back(), table.front())) {
    merge(table.back(), table.front());
    table.pop_front();
  }
  // One forward pass. After a merge p stays put, so the next breakpoint is judged against the
  // direction of the grown segment; p moves on when a breakpoint is kept. Erasing from a std::list
  // leaves p valid.
  auto p = table.begin();
  auto c = std::next(p);
  while (c != table.end()) {
    if (removable(*p, *c)) {
      merge(*p, *c);
      c = table.erase(c);
    } else {
      p = c++;
    }
  }
  std::vector<int> result;
  for (const Entry& e : table) result.push_back(e.start);
  return result;
}

// One parameter set. Empty vertices select Square(), and then inputAreVertices must be false,
// because no vertex indices are collected for that shape.
struct PruningCase {
  std::string name;
  std::vector<CvPoint> vertices;  // of the contour's polygon
  std::vector<int> input;         // breakpoints as contour indices, or as vertex numbers below
  bool inputAreVertices;
  double lengthThreshold;
  double shortAngle;
  double longAngle;
  std::vector<int> expected;      // likewise
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// place of the raw bytes of the struct.
void PrintTo(const PruningCase& testCase, std::ostream* os) { *os << testCase.name; }

// A square of side 25 whose outline has its corners at 20, 45, 70 and 95 (100 points).
std::vector<CvPoint> Square() {
  std::vector<CvPoint> outline =
      PolygonOutline({cvPoint(0, 0), cvPoint(25, 0), cvPoint(25, 25), cvPoint(0, 25)});
  std::vector<CvPoint> rotated(outline.size());
  // Shifting by 20 puts index 0 in the middle of a side, so a breakpoint such as 8 lies on a
  // straight run across the seam between 95 and 20.
  for (size_t i = 0; i < outline.size(); ++i) rotated[(i + 20) % outline.size()] = outline[i];
  return rotated;
}

class PruningTest : public ::testing::TestWithParam<PruningCase> {};

TEST_P(PruningTest, KeepsTheBreakpointsThatTurn) {
  const PruningCase& testCase = GetParam();
  ContourFixture fixture;
  std::vector<int> vertexIndices;
  const std::vector<CvPoint> points =
      testCase.vertices.empty() ? Square() : PolygonOutline(testCase.vertices, &vertexIndices);
  // Translates vertex numbers to contour indices, for the input and the expected list alike, so
  // that polygon cases need not know how many points each side has.
  auto indices = [&](const std::vector<int>& values) {
    if (!testCase.inputAreVertices) return values;
    std::vector<int> result;
    for (int v : values) result.push_back(vertexIndices[v]);
    return result;
  };
  const CvSeq* contour = fixture.MakeContour(points);
  CvSeq* output = fixture.NewIntSeq();
  RemoveUnnecessarySegments(contour, fixture.MakeIntSeq(indices(testCase.input)), output,
                            testCase.lengthThreshold, testCase.shortAngle, testCase.longAngle);
  EXPECT_EQ(ContourFixture::ToVector(output), indices(testCase.expected));
}

std::vector<PruningCase> PruningCases() {
  // The smallest positive double: as a limit it still accepts an angle of exactly 0, which a limit
  // of 0 rejects because the comparison is strict.
  const double smallest = std::nextafter(0.0, 1.0);
  // Vertices 0 -> 1 run along x; vertex 1 turns by about 30 degrees (atan(15 / 26)) into a
  // piece of length 30.
  const std::vector<CvPoint> turnBeforeShort{cvPoint(0, 0), cvPoint(100, 0), cvPoint(126, 15),
                                             cvPoint(126, 100), cvPoint(0, 100)};
  // The same turn between a piece of length 30 and one of length 100.
  const std::vector<CvPoint> turnBeforeLong{cvPoint(0, 0), cvPoint(26, 15), cvPoint(126, 15),
                                            cvPoint(126, 100), cvPoint(0, 100)};
  // At vertex 0 the contour turns by 21.8 degrees; once vertex 5 has merged into the closing
  // segment it would turn by only 3 degrees there, but the seam is not tested again.
  const std::vector<CvPoint> seam{cvPoint(0, 0),      cvPoint(100, 0),  cvPoint(100, 100),
                                  cvPoint(-110, 100), cvPoint(-110, 6), cvPoint(-10, -4)};
  // Straight on at vertex 1, but the cosine of (3, 3) and (6, 6) rounds to above 1.
  const std::vector<CvPoint> diagonal{cvPoint(0, 0), cvPoint(3, 3), cvPoint(9, 9), cvPoint(0, 18),
                                      cvPoint(-9, 9)};
  // In the thirty-degree cases the piece after the turn decides. A length of sqrt(901), about
  // 30.02, is below 40 and takes the 45 degree limit, so vertex 1 goes; against a threshold of 30
  // it takes 15 and vertex 1 stays. MidSideBreakpoint drops 33 because (13, 0) and (12, 0) enclose
  // 0 degrees.
  return {
      {"MidSideBreakpoint", {}, {20, 33, 45, 70, 95}, false, 16, 45, 15, {20, 45, 70, 95}},
      {"SeamBreakpoint", {}, {8, 20, 45, 70, 95}, false, 16, 45, 15, {20, 45, 70, 95}},
      {"Spur", {}, {20, 45, 70, 95, 21}, false, 16, 45, 15, {20, 45, 70, 95, 21}},
      {"ZeroLengthSegment", {}, {20, 45, 45, 70, 95}, false, 16, 45, 15, {20, 45, 45, 70, 95}},
      {"StraightOnAtTheExactThreshold", {}, {20, 33, 45, 70, 95}, false, 16, 0, 0,
       {20, 33, 45, 70, 95}},
      {"StraightOnJustAboveTheThreshold", {}, {20, 33, 45, 70, 95}, false, 16, smallest, smallest,
       {20, 45, 70, 95}},
      {"FourBreakpointsOnOneSide", {}, {20, 30, 40, 44}, false, 16, 90, 90, {20, 30, 40, 44}},
      {"ThreeBreakpoints", {}, {20, 30, 40}, false, 16, 90, 90, {20, 30, 40}},
      {"Empty", {}, {}, false, 16, 45, 15, {}},
      {"ThirtyDegreesBeforeShortSegment", turnBeforeShort, {0, 1, 2, 3, 4}, true, 40, 45, 15,
       {0, 2, 3, 4}},
      {"ThirtyDegreesBeforeLongSegment", turnBeforeLong, {0, 1, 2, 3, 4}, true, 40, 45, 15,
       {0, 1, 2, 3, 4}},
      {"OutgoingLengthEqualToThresholdTakesLongAngle", turnBeforeShort, {0, 1, 2, 3, 4}, true, 30,
       45, 15, {0, 1, 2, 3, 4}},
      {"SeamDecidedOnce", seam, {0, 1, 2, 3, 4, 5}, true, 16, 45, 15, {0, 1, 2, 3, 4}},
      {"CosineAboveOneKeeps", diagonal, {0, 1, 2, 3, 4}, true, 16, 45, 45, {0, 1, 2, 3, 4}},
  };
}

INSTANTIATE_TEST_SUITE_P(Lists, PruningTest, ::testing::ValuesIn(PruningCases()),
                         [](const auto& info) { return info.param.name; });

TEST(Pruning, ClearsTheOutputFirst) {
  ContourFixture fixture;
  const CvSeq* contour = fixture.MakeContour(Square());
  // Stale values that must not survive. The second call passes two breakpoints, so the path for
  // short lists has to replace the earlier four as well.
  CvSeq* output = fixture.MakeIntSeq({1, 2, 3});
  RemoveUnnecessarySegments(contour, fixture.MakeIntSeq({20, 33, 45, 70, 95}), output, 16, 45, 15);
  EXPECT_EQ(ContourFixture::ToVector(output), (std::vector<int>{20, 45, 70, 95}));
  RemoveUnnecessarySegments(contour, fixture.MakeIntSeq({20, 45}), output, 16, 45, 15);
  EXPECT_EQ(ContourFixture::ToVector(output), (std::vector<int>{20, 45}));
}

// Random polygons segmented with a small deviation, so that their lists hold many breakpoints
// on gently bending sides, pruned with random limits; every third contour spans several blocks.
TEST(Pruning, MatchesTheReferenceOnSegmentedOutlines) {
  // A fixed seed gives the same generator stream on each run, so a failing trial number can be
  // reproduced.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> vertexCount(3, 10);
  std::uniform_real_distribution<double> radius(20, 90);
  std::uniform_real_distribution<double> deviation(0.6, 3);
  std::uniform_real_distribution<double> length(5, 40);
  std::uniform_real_distribution<double> angle(5, 60);
  ContourFixture fixture;
  CvSeq* segments = fixture.NewIntSeq();
  CvSeq* pruned = fixture.NewIntSeq();
  int longLists = 0;
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::vector<CvPoint> vertices;
    const int count = vertexCount(random);
    for (int v = 0; v < count; ++v) {
      // Each vertex falls in the first half of its own sector, so the angles rise from vertex to
      // vertex; with four vertices, number 1 lies between 90 and 135 degrees. Radii of at most 90
      // around (100, 100) keep the coordinates positive.
      const double a = 2 * M_PI * (v + 0.5 * std::generate_canonical<double, 32>(random)) / count;
      const double r = radius(random);
      vertices.push_back(cvPoint(static_cast<int>(100 + r * std::cos(a)),
                                 static_cast<int>(100 + r * std::sin(a))));
    }
    const std::vector<CvPoint> outline = PolygonOutline(vertices);
    const CvSeq* contour = trial % 3 == 0 ? fixture.MakeFragmentedContour(outline, 13)
                                          : fixture.MakeContour(outline);
    FindLineSegmentsInContour(contour, segments, deviation(random));
    // Copied before pruning, so the reference works on the list exactly as it was segmented.
    const std::vector<int> input = ContourFixture::ToVector(segments);
    if (input.size() >= 5) ++longLists;
    // The limits are drawn into variables because both implementations need the same values and
    // the evaluation order of function arguments is unspecified.
    const double l = length(random);
    const double shortAngle = angle(random);
    const double longAngle = angle(random);
    RemoveUnnecessarySegments(contour, segments, pruned, l, shortAngle, longAngle);
    ASSERT_EQ(ContourFixture::ToVector(pruned),
              ReferencePruning(contour, input, l, shortAngle, longAngle));
  }
  // Shorter lists pass through untouched and would match trivially, so more than 200 of the 300
  // trials must reach the actual pruning.
  EXPECT_GT(longLists, 200);
}

}  // namespace
}  // namespace pemko::test
