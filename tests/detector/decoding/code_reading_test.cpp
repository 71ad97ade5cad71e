/*
 * Checks how a 5 x 5 code of dark and light cells gets from a grey frame to a code id and ordered
 * marker corners. Edge reading, orientation repair, code matching, corner order, binarising,
 * sampling and warping are each tested alone, and the ReadCodeGrid tests then run them as a chain
 * on a drawn marker. Expected values come from turning entries of MarkerCodes: TurnedCode turns
 * the cells and TopAfterTurns names the edge that ends up on top, so both must agree on direction
 * and on the numbering of Orientation. In every grid true means dark. The warp is held against
 * cvWarpPerspective pixel by pixel.
 */
#include "detector/decoding/decoding.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "support/detector_access.h"

namespace pemko::detail {
namespace {

using Grid = std::array<std::array<bool, 5>, 5>;

constexpr Orientation kBottom = Detector::ORIENTATION_BOTTOM;
constexpr Orientation kLeft = Detector::ORIENTATION_LEFT;
constexpr Orientation kTop = Detector::ORIENTATION_TOP;
constexpr Orientation kRight = Detector::ORIENTATION_RIGHT;

// The detector's orientation repair and code match, which read nothing of the detector's state.
bool CorrectOrientation(Orientation& top, Orientation& right, Orientation& bottom,
                        Orientation& left) {
  const Detector detector;
  return CheckOrientationValidityAndCorrect(detector, top, right, bottom, left);
}

// Gives the id of the code that the grid shows when its top edge is `top`, or -1 when none fits.
// The match works on a copy of the 25 cells, so the caller's const grid stays as it was.
int MatchCode(const bool grid[5][5], Orientation top) {
  const Detector detector;
  bool cells[5][5];
  std::copy(&grid[0][0], &grid[0][0] + 25, &cells[0][0]);
  return ReadCodeAndCheckValidity(detector, cells, top);
}

// Owns a one-channel 8-bit IplImage.
class GreyImage {
 public:
  GreyImage(int width, int height, int value)
      : image_(cvCreateImage(cvSize(width, height), IPL_DEPTH_8U, 1)) {
    // cvCreateImage leaves the pixels unset, so they are filled here to make each test start from
    // a known grey value.
    cvSet(image_, cvScalarAll(value));
  }
  ~GreyImage() { cvReleaseImage(&image_); }
  // A copy would hold the same IplImage pointer and release it a second time.
  GreyImage(const GreyImage&) = delete;
  GreyImage& operator=(const GreyImage&) = delete;

  IplImage* get() const { return image_; }
  // The Mat is only a header over the IplImage's pixels: writing through it changes the image, and
  // it must not be used after this object is gone.
  cv::Mat mat() const { return cv::cvarrToMat(image_); }
  // Takes x before y, while Mat::at wants the row first, hence the swap.
  int at(int x, int y) const { return mat().at<unsigned char>(y, x); }
  // The rectangle must lie inside the image, since cv::Mat raises an error for a region that
  // reaches past its edge.
  void Fill(int x, int y, int width, int height, int value) {
    mat()(cv::Rect(x, y, width, height)).setTo(value);
  }

 private:
  IplImage* image_;
};

// Copies the table entry into a std::array so that grids can be returned, assigned and compared by
// value. The id is not checked and must be a valid index into MarkerCodes.
Grid UprightCode(int id) {
  Grid grid{};
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) grid[r][c] = MarkerCodes[id][r][c];
  }
  return grid;
}

// The grid of a code turned clockwise by `quarterTurns` quarter turns.
Grid TurnedCode(int id, int quarterTurns) {
  Grid grid = UprightCode(id);
  for (int q = 0; q < quarterTurns; ++q) {
    Grid turned{};
    for (int r = 0; r < 5; ++r) {
      // The new top row is the old left column read from bottom to top, which is a clockwise turn.
      // For example turned[0][4] takes grid[0][0], so the top-left cell moves to the top right.
      for (int c = 0; c < 5; ++c) turned[r][c] = grid[4 - c][r];
    }
    grid = turned;
  }
  return grid;
}

// Which side of the upright code lies along the top edge after that many clockwise turns.
Orientation TopAfterTurns(int quarterTurns) {
  // Relies on the values Bottom 0, Left 1, Top 2, Right 3. One turn gives 2 - 1 = 1, Left. Three
  // turns give -1, which % leaves at -1 in C++, so 4 is added to reach 3, Right. Callers also pass
  // negative turns and turns above 3: -3 gives 5 % 4 = 1, and 6 gives 0.
  return static_cast<Orientation>(((2 - quarterTurns) % 4 + 4) % 4);
}

// Bridges the two grid forms: the decoding functions take bool[5][5], and a nested std::array does
// not convert to that. When a test passes the cells of a temporary RawGrid, they live until the
// end of that full expression, long enough for the call.
struct RawGrid {
  bool cells[5][5];
  explicit RawGrid(const Grid& grid) {
    for (int r = 0; r < 5; ++r) {
      for (int c = 0; c < 5; ++c) cells[r][c] = grid[r][c];
    }
  }
};

// Used to build test names, which gtest limits to letters, digits and underscores, so each result
// is a single plain word.
std::string OrientationName(Orientation o) {
  switch (o) {
    case Detector::ORIENTATION_BOTTOM:
      return "Bottom";
    case Detector::ORIENTATION_LEFT:
      return "Left";
    case Detector::ORIENTATION_TOP:
      return "Top";
    case Detector::ORIENTATION_RIGHT:
      return "Right";
  }
  return "Invalid";
}

// --- Orientation check and correction ---------------------------------------------------------

struct OrientationCase {
  std::string name;
  std::array<Orientation, 4> read;  // top, right, bottom, left
  bool valid;
  // Ignored when `valid` is false; those cases leave it as {}.
  std::array<Orientation, 4> corrected;
};

class CorrectOrientationTest : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(CorrectOrientationTest, RepairsOneMisreadEdge) {
  const OrientationCase& tc = GetParam();
  // CorrectOrientation writes the repaired edges back through its references, so it gets a copy
  // and tc.read stays available for the comparison.
  std::array<Orientation, 4> edges = tc.read;
  EXPECT_EQ(CorrectOrientation(edges[0], edges[1], edges[2], edges[3]), tc.valid);
  // A rejected reading must come back unchanged, not half repaired.
  EXPECT_EQ(edges, tc.valid ? tc.corrected : tc.read);
}

// In a valid reading the values rise by one, modulo 4, from top to right to bottom to left:
// upright is 2, 3, 0, 1. Subtracting the position (0 to 3) from each value shows which edges
// agree. TopMisread (1, 3, 0, 1) gives 1, 2, 2, 2, so three edges outvote one. TwoMisread (1, 0,
// 0, 1) gives 1, 3, 2, 2, and two agreeing edges are not enough. CounterClockwiseSequence splits
// two against two, and AllBottom has no two that agree.
const OrientationCase kOrientationCases[] = {
    {"Upright", {kTop, kRight, kBottom, kLeft}, true, {kTop, kRight, kBottom, kLeft}},
    {"TurnedClockwise", {kLeft, kTop, kRight, kBottom}, true, {kLeft, kTop, kRight, kBottom}},
    {"TurnedHalf", {kBottom, kLeft, kTop, kRight}, true, {kBottom, kLeft, kTop, kRight}},
    {"TurnedCounterClockwise", {kRight, kBottom, kLeft, kTop}, true,
     {kRight, kBottom, kLeft, kTop}},
    {"TopMisread", {kLeft, kRight, kBottom, kLeft}, true, {kTop, kRight, kBottom, kLeft}},
    {"RightMisread", {kTop, kBottom, kBottom, kLeft}, true, {kTop, kRight, kBottom, kLeft}},
    {"BottomMisread", {kTop, kRight, kLeft, kLeft}, true, {kTop, kRight, kBottom, kLeft}},
    {"LeftMisread", {kTop, kRight, kBottom, kTop}, true, {kTop, kRight, kBottom, kLeft}},
    {"AllBottom", {kBottom, kBottom, kBottom, kBottom}, false, {}},
    {"TwoMisread", {kLeft, kBottom, kBottom, kLeft}, false, {}},
    {"CounterClockwiseSequence", {kTop, kLeft, kBottom, kRight}, false, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CorrectOrientationTest, ::testing::ValuesIn(kOrientationCases),
                         [](const auto& info) { return info.param.name; });

// --- Edge orientations read from the cross --------------------------------------------------

TEST(ReadEdgeOrientationsTest, EveryCodeUnderEveryTurnReadsItsRotation) {
  for (int id = 0; id < 8; ++id) {
    for (int q = 0; q < 4; ++q) {
      SCOPED_TRACE("code " + std::to_string(id) + ", " + std::to_string(q) + " quarter turns");
      const RawGrid grid(TurnedCode(id, q));
      const EdgeOrientations edges = ReadEdgeOrientations(grid.cells);
      EXPECT_EQ(edges.top, TopAfterTurns(q));
      // The right edge holds what would be on top with one clockwise turn fewer, the bottom edge
      // two fewer and the left edge three fewer. Upright, the right edge is TopAfterTurns(-1) = 3,
      // Right.
      EXPECT_EQ(edges.right, TopAfterTurns(q - 1));
      EXPECT_EQ(edges.bottom, TopAfterTurns(q - 2));
      EXPECT_EQ(edges.left, TopAfterTurns(q - 3));
    }
  }
}

TEST(ReadEdgeOrientationsTest, OneMisreadCrossCellIsRepaired) {
  // The outer cell of the bottom arm read light makes the bottom edge look like a side arm.
  Grid upright = UprightCode(3);
  upright[4][2] = false;
  const RawGrid grid(upright);
  EdgeOrientations edges = ReadEdgeOrientations(grid.cells);
  EXPECT_EQ(edges.bottom, kRight);
  // The other three edges still agree on an upright code, so they outvote the bottom one. The
  // repair changes `edges` in place, and the checks below read the result.
  ASSERT_TRUE(CorrectOrientation(edges.top, edges.right, edges.bottom, edges.left));
  EXPECT_EQ(edges.top, kTop);
  EXPECT_EQ(edges.bottom, kBottom);
}

// --- Code match ------------------------------------------------------------------------------

class MatchCodeTest : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(MatchCodeTest, MatchesItselfUnderItsRotationOnly) {
  const auto [id, q] = GetParam();
  const Grid turned = TurnedCode(id, q);
  const RawGrid grid(turned);
  EXPECT_EQ(MatchCode(grid.cells, TopAfterTurns(q)), id);
  for (int other = 0; other < 8; ++other) {
    if (other != id) {
      // The codes must differ pairwise under the same turn, otherwise one grid would have two
      // valid ids and the match could not be unique.
      EXPECT_NE(TurnedCode(other, q), turned) << "code " << other;
    }
  }
  for (int wrong = 1; wrong < 4; ++wrong) {
    // The same cells under any of the three other top edges must give no code at all, so a wrong
    // orientation cannot turn into a wrong id. With q = 3 and wrong = 3 the argument is 6, which
    // TopAfterTurns wraps.
    EXPECT_EQ(MatchCode(grid.cells, TopAfterTurns(q + wrong)), -1) << "turn " << q + wrong;
  }
}

// The plain code match is exact: each of the 25 single-cell changes must lead to -1. The tracked
// check further down is looser and accepts one such change.
TEST_P(MatchCodeTest, OneCellOffIsRejected) {
  const auto [id, q] = GetParam();
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      SCOPED_TRACE("cell (" + std::to_string(r) + ", " + std::to_string(c) + ")");
      Grid grid = TurnedCode(id, q);
      grid[r][c] = !grid[r][c];
      EXPECT_EQ(MatchCode(RawGrid(grid).cells, TopAfterTurns(q)), -1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllCodes, MatchCodeTest,
                         ::testing::Combine(::testing::Range(0, 8), ::testing::Range(0, 4)),
                         [](const auto& info) {
                           // Names a case by its code and the edge on top, for example id 3 with
                           // one turn becomes Code3TopLeft. The four turns give four different
                           // edges, so the names stay unique, as gtest requires.
                           return "Code" + std::to_string(std::get<0>(info.param)) + "Top" +
                                  OrientationName(TopAfterTurns(std::get<1>(info.param)));
                         });

// --- Tracked code ------------------------------------------------------------------------------

// Tracking pairs marker corner j with quad corner (shift + j) mod 4; decoding puts marker corner k
// on quad corner (k + 3 - top) mod 4.
int ShiftOfTop(Orientation top) { return (7 - static_cast<int>(top)) % 4; }

TEST_P(MatchCodeTest, TrackedCodeAllowsOneMisreadCellUnderThePairingsTurnOnly) {
  const auto [id, q] = GetParam();
  // Top gives 5 % 4 = 1, Left 2, Bottom 3 and Right 0. These equal the first quad corner listed
  // for each orientation in the MarkerCornersTest cases, so tracking and decoding number the
  // corners alike.
  const int shift = ShiftOfTop(TopAfterTurns(q));
  const Grid turned = TurnedCode(id, q);
  EXPECT_TRUE(GridShowsTrackedCode(RawGrid(turned).cells, id, shift));
  for (int other = 0; other < 8; ++other) {
    if (other != id) {
      EXPECT_FALSE(GridShowsTrackedCode(RawGrid(turned).cells, other, shift)) << "code " << other;
    }
  }
  for (int wrong = 1; wrong < 4; ++wrong) {
    EXPECT_FALSE(GridShowsTrackedCode(RawGrid(turned).cells, id, (shift + wrong) % 4))
        << "shift " << (shift + wrong) % 4;
  }
  // A shift of -1 names no pairing, and must be refused even though the cells match the code
  // exactly.
  EXPECT_FALSE(GridShowsTrackedCode(RawGrid(turned).cells, id, -1));
  for (int first = 0; first < 25; ++first) {
    Grid one = turned;
    one[first / 5][first % 5] = !one[first / 5][first % 5];
    EXPECT_TRUE(GridShowsTrackedCode(RawGrid(one).cells, id, shift)) << "cell " << first;
    // Starting at first + 1 visits each of the 300 pairs of cells once and never flips the same
    // cell twice, which would restore the code. Every pair must fail, so the tolerance is exactly
    // one cell.
    for (int second = first + 1; second < 25; ++second) {
      Grid two = one;
      two[second / 5][second % 5] = !two[second / 5][second % 5];
      EXPECT_FALSE(GridShowsTrackedCode(RawGrid(two).cells, id, shift))
          << "cells " << first << ", " << second;
    }
  }
}

// A uniform patch reads all dark; the code with most dark cells differs from it in five.
TEST(TrackedCodeTest, AllDarkAndAllLightGridsShowNoCode) {
  for (const bool dark : {true, false}) {
    Grid uniform{};
    for (auto& row : uniform) row.fill(dark);
    for (int id = 0; id < 8; ++id) {
      for (int shift = 0; shift < 4; ++shift) {
        EXPECT_FALSE(GridShowsTrackedCode(RawGrid(uniform).cells, id, shift))
            << (dark ? "dark" : "light") << " code " << id << " shift " << shift;
      }
    }
  }
}

// --- Corner order ----------------------------------------------------------------------------

struct CornerOrderCase {
  Orientation top;
  std::array<int, 4> quadCorners;  // quad corners passed as marker corners 0..3
};

class MarkerCornersTest : public ::testing::TestWithParam<CornerOrderCase> {};

TEST_P(MarkerCornersTest, StartsAtTheCodesTopRightCorner) {
  // The corners run clockwise in image coordinates from the top left, with slightly uneven values
  // so that no two share an x or y and a swapped corner shows up.
  const CvPoint2D32f quad[4] = {{10, 20}, {110, 21}, {112, 119}, {9, 122}};
  CvPoint2D32f marker[4];
  MarkerCornersFromQuad(quad, GetParam().top, marker);
  for (int k = 0; k < 4; ++k) {
    const CvPoint2D32f expected = quad[GetParam().quadCorners[k]];
    // Exact float comparison is right here, because the corners are expected to be reordered and
    // not recomputed.
    EXPECT_EQ(marker[k].x, expected.x) << "marker corner " << k;
    EXPECT_EQ(marker[k].y, expected.y) << "marker corner " << k;
  }
}

// With the code upright its top-right corner is quad corner 1. After one clockwise turn Left is on
// top and that corner has moved to the bottom right, quad corner 2.
INSTANTIATE_TEST_SUITE_P(AllTops, MarkerCornersTest,
                         ::testing::Values(CornerOrderCase{kTop, {1, 2, 3, 0}},
                                           CornerOrderCase{kBottom, {3, 0, 1, 2}},
                                           CornerOrderCase{kLeft, {2, 3, 0, 1}},
                                           CornerOrderCase{kRight, {0, 1, 2, 3}}),
                         [](const auto& info) { return OrientationName(info.param.top); });

// --- Binarisation and sampling ---------------------------------------------------------------

TEST(SampleCodeGridTest, UniformCodeImageIsAllDarkAndRejected) {
  GreyImage code(90, 90, 200);
  BinariseCodeImage(code.get());
  // With one grey value, minimum, maximum and midpoint are all 200, and a pixel equal to the
  // midpoint goes dark. An evenly lit patch therefore reads as all dark, which the orientation
  // check then refuses.
  EXPECT_EQ(cv::countNonZero(code.mat()), 0);
  bool grid[5][5];
  SampleCodeGrid(code.get(), 10, grid);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) EXPECT_TRUE(grid[r][c]) << r << ", " << c;
  }
  EdgeOrientations edges = ReadEdgeOrientations(grid);
  EXPECT_EQ(edges.top, kBottom);
  EXPECT_EQ(edges.right, kBottom);
  EXPECT_EQ(edges.bottom, kBottom);
  EXPECT_EQ(edges.left, kBottom);
  EXPECT_FALSE(CorrectOrientation(edges.top, edges.right, edges.bottom, edges.left));
}

TEST(SampleCodeGridTest, ThresholdIsTheMidpointOfMinimumAndMaximum) {
  GreyImage code(90, 90, 100);
  // This single pixel sets the minimum for the whole image, so one dark spot moves the threshold.
  // The two patches that follow lie on the threshold and one above it: 70 must become 0 and 71
  // must become 255.
  code.Fill(0, 0, 1, 1, 40);  // midpoint (40 + 100) / 2 = 70
  code.Fill(20, 20, 10, 10, 70);
  code.Fill(30, 20, 10, 10, 71);
  BinariseCodeImage(code.get());
  EXPECT_EQ(code.at(0, 0), 0);
  EXPECT_EQ(code.at(25, 25), 0);
  EXPECT_EQ(code.at(35, 25), 255);
  EXPECT_EQ(code.at(60, 60), 255);
}

struct CellMeanCase {
  std::string name;
  int firstHalf;
  int secondHalf;
  bool dark;
};

class CellMeanTest : public ::testing::TestWithParam<CellMeanCase> {};

TEST_P(CellMeanTest, DarkAtMostAt127) {
  GreyImage code(90, 90, 255);
  // The two fills are the left and right halves of grid cell (2, 2), which starts at (2 + 2) * 10
  // = 40 behind the two-cell ring. The image is not binarised first, so the sampler sees the grey
  // values themselves.
  code.Fill(40, 40, 5, 10, GetParam().firstHalf);
  code.Fill(45, 40, 5, 10, GetParam().secondHalf);
  bool grid[5][5];
  SampleCodeGrid(code.get(), 10, grid);
  EXPECT_EQ(grid[2][2], GetParam().dark);
}

// Mixed127 averages (0 + 254) / 2 = 127 and is dark. Mixed127Point5 averages 127.5 and must be
// light, so the mean may not be rounded down before it is compared.
INSTANTIATE_TEST_SUITE_P(Means, CellMeanTest,
                         ::testing::Values(CellMeanCase{"Uniform127", 127, 127, true},
                                           CellMeanCase{"Uniform128", 128, 128, false},
                                           CellMeanCase{"Mixed127", 0, 254, true},
                                           CellMeanCase{"Mixed127Point5", 0, 255, false}),
                         [](const auto& info) { return info.param.name; });

class CellLayoutTest : public ::testing::TestWithParam<int> {};

TEST_P(CellLayoutTest, SamplesOnlyTheInnerFiveByFiveCells) {
  const int cell = GetParam();
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      SCOPED_TRACE("cell (" + std::to_string(r) + ", " + std::to_string(c) + ")");
      GreyImage code(9 * cell, 9 * cell, 255);
      // The frame ring is dark, as on a marker, and must not matter.
      code.Fill(0, 0, 9 * cell, 2 * cell, 0);
      code.Fill(0, 0, 2 * cell, 9 * cell, 0);
      // Grid cell (r, c) lies two cells in from the top and left. With 12-pixel cells, (0, 4)
      // covers x 72 to 83 and y 24 to 35 of a 108-pixel image.
      code.Fill((c + 2) * cell, (r + 2) * cell, cell, cell, 0);
      bool grid[5][5];
      SampleCodeGrid(code.get(), cell, grid);
      for (int i = 0; i < 5; ++i) {
        // Exactly the painted cell may read dark. Swapped rows and columns, or a start inside the
        // dark strips, would break this for some cell.
        for (int j = 0; j < 5; ++j) EXPECT_EQ(grid[i][j], i == r && j == c) << i << ", " << j;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CellSizes, CellLayoutTest, ::testing::Values(10, 12, 7),
                         [](const auto& info) { return "Cell" + std::to_string(info.param); });

// --- From the grey frame to the grid ---------------------------------------------------------

// A grey frame with a marker of code `id` drawn upright (9 x 9 cells, two-cell black ring) and
// warped onto the quadrilateral `corners` (top-left, top-right, bottom-right, bottom-left of the
// upright marker) over a white background.
cv::Mat FrameWithMarker(int id, const std::array<cv::Point2f, 4>& corners) {
  constexpr int kCell = 20;
  cv::Mat marker(9 * kCell, 9 * kCell, CV_8UC1, cv::Scalar(0));
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      // The marker starts all black, so only the light cells, those that are false in the table,
      // need painting.
      if (!MarkerCodes[id][r][c]) {
        marker(cv::Rect((c + 2) * kCell, (r + 2) * kCell, kCell, kCell)).setTo(255);
      }
    }
  }
  const float side = 9 * kCell;
  const cv::Point2f source[4] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
  const cv::Mat transform = cv::getPerspectiveTransform(source, corners.data());
  cv::Mat frame(240, 320, CV_8UC1, cv::Scalar(255));
  // BORDER_TRANSPARENT leaves the pixels outside the marker untouched, which keeps the white
  // background. This works because `frame` already has the requested size and type and is not
  // allocated again.
  cv::warpPerspective(marker, frame, transform, frame.size(), cv::INTER_LINEAR,
                      cv::BORDER_TRANSPARENT);
  return frame;
}

// Corners of the 90 x 90 code image, clockwise from the top left: 9 cells of 10 pixels each. Quad
// corner k is mapped to entry k, so a quad's starting corner decides how the code appears turned.
const CvPoint2D32f kCodeCorners[4] = {{0, 0}, {90, 0}, {90, 90}, {0, 90}};

class ReadCodeGridTest : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ReadCodeGridTest, QuadStartingAtAnyCornerReadsTheTurnedCodeAndItsTopRightCorner) {
  const auto [id, start] = GetParam();
  const std::array<cv::Point2f, 4> upright = {
      cv::Point2f(80.3f, 40.6f), cv::Point2f(231.2f, 52.4f), cv::Point2f(224.7f, 197.9f),
      cv::Point2f(70.1f, 189.5f)};
  cv::Mat frame = FrameWithMarker(id, upright);
  // Only a header over the pixels of `frame`, which must outlive it; there is nothing to release.
  IplImage gray = cvIplImage(frame);
  CvPoint2D32f quad[4];
  for (int k = 0; k < 4; ++k) {
    const cv::Point2f p = upright[(start + k) % 4];
    quad[k] = cvPoint2D32f(p.x, p.y);
  }
  GreyImage code(90, 90, 0);
  bool grid[5][5];
  ReadCodeGrid(&gray, quad, code.get(), kCodeCorners, 10, grid);

  // Starting the quad `start` corners on turns the code counter-clockwise that often.
  const int q = (4 - start) % 4;
  const Grid expected = TurnedCode(id, q);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) EXPECT_EQ(grid[r][c], expected[r][c]) << r << ", " << c;
  }
  EdgeOrientations edges = ReadEdgeOrientations(grid);
  ASSERT_TRUE(CorrectOrientation(edges.top, edges.right, edges.bottom, edges.left));
  EXPECT_EQ(edges.top, TopAfterTurns(q));
  EXPECT_EQ(MatchCode(grid, edges.top), id);
  CvPoint2D32f marker[4];
  MarkerCornersFromQuad(quad, edges.top, marker);
  for (int k = 0; k < 4; ++k) {
    const cv::Point2f truth = upright[(k + 1) % 4];  // top-right, bottom-right, bottom-left, top-left
    // Whatever corner the quad started at, marker corner 0 must be the same physical corner. The
    // quad's points are passed on unchanged, so they can be compared exactly.
    EXPECT_EQ(marker[k].x, truth.x) << "marker corner " << k;
    EXPECT_EQ(marker[k].y, truth.y) << "marker corner " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(AllCodes, ReadCodeGridTest,
                         ::testing::Combine(::testing::Range(0, 8), ::testing::Range(0, 4)),
                         [](const auto& info) {
                           return "Code" + std::to_string(std::get<0>(info.param)) + "Start" +
                                  std::to_string(std::get<1>(info.param));
                         });

TEST(WarpQuadToCodeImageTest, SourceOutsideTheFrameBecomesBlack) {
  GreyImage gray(100, 100, 255);
  const CvPoint2D32f quad[4] = {{-50, 0}, {50, 0}, {50, 100}, {-50, 100}};
  GreyImage code(90, 90, 128);
  WarpQuadToCodeImage(gray.get(), quad, code.get(), kCodeCorners);
  // Column 10 maps back to x = -50 + 10 * 100 / 90, about -39, left of the frame. Column 80 maps
  // to about 39, inside it. The initial 128 would show a pixel that was never written.
  EXPECT_EQ(code.at(10, 45), 0);
  EXPECT_EQ(code.at(80, 45), 255);
}

TEST(WarpQuadToCodeImageTest, ClockwiseQuadIsNotMirrored) {
  GreyImage gray(100, 100, 255);
  gray.Fill(0, 0, 50, 50, 0);  // dark top-left quarter
  const CvPoint2D32f quad[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  GreyImage code(90, 90, 128);
  WarpQuadToCodeImage(gray.get(), quad, code.get(), kCodeCorners);
  // The dark quarter shrinks by 90 / 100 to columns and rows 0 to 45. A left-right mirror would
  // move it to (70, 20), a top-bottom one to (20, 70).
  EXPECT_EQ(code.at(20, 20), 0);
  EXPECT_EQ(code.at(70, 20), 255);
  EXPECT_EQ(code.at(20, 70), 255);
}

// The code image and grey range of each kind of frame: our own warp for 8-bit one-channel images
// (also through a region of interest), OpenCV's for the others, each equal to cvWarpPerspective.
struct FrameKind {
  const char* name;
  int depth;
  int channels;
  CvRect roi;  // none when empty
  bool ownWarp;
};

// gtest calls this to print the parameter; without it the struct would appear as raw bytes.
void PrintTo(const FrameKind& k, std::ostream* os) { *os << k.name; }

const FrameKind kFrameKinds[] = {
    {"Grey", IPL_DEPTH_8U, 1, {0, 0, 0, 0}, true},
    {"GreyRegion", IPL_DEPTH_8U, 1, {37, 21, 150, 110}, true},
    {"Colour", IPL_DEPTH_8U, 3, {0, 0, 0, 0}, false},
    {"Grey16", IPL_DEPTH_16U, 1, {0, 0, 0, 0}, false},
};

// A textured image of the kind, with a quad over part of it and part of the outside.
class FrameKindTest : public ::testing::TestWithParam<FrameKind> {
 protected:
  void SetUp() override {
    const FrameKind& kind = GetParam();
    frame_ = cvCreateImage(cvSize(240, 180), kind.depth, kind.channels);
    cv::Mat pixels = cv::cvarrToMat(frame_);
    // The upper bound of randu is exclusive, so the noise spans the full range of the depth. It is
    // drawn before the region is set, so the pixels around the region are noise too, and a warp
    // reading past its edge would differ from the expected image.
    cv::randu(pixels, 0, kind.depth == IPL_DEPTH_8U ? 256 : 65536);
    if (kind.roi.width > 0) cvSetImageROI(frame_, kind.roi);
    expected_ = cvCreateImage(cvSize(90, 90), kind.depth, kind.channels);
    ours_ = cvCreateImage(cvSize(90, 90), kind.depth, kind.channels);
    // The expected image has black where the quad leaves the frame, so starting from 1 reveals
    // outside pixels that our warp fails to fill.
    cvSet(ours_, cvScalarAll(1));
  }
  void TearDown() override {
    cvReleaseImage(&ours_);
    cvReleaseImage(&expected_);
    cvReleaseImage(&frame_);
  }

  // For GreyRegion the quad counts from the region's corner: (141, 150.75) lies below its 110
  // rows, although the full frame still has pixels there.
  static constexpr CvPoint2D32f kQuad[4] = {{-20.5f, 12}, {130.25f, 3}, {141, 150.75f}, {8, 122}};
  // The images stay null until SetUp creates them. cvReleaseImage skips a null image, so TearDown
  // also copes with a SetUp that stopped early.
  IplImage* frame_ = nullptr;
  IplImage* expected_ = nullptr;
  IplImage* ours_ = nullptr;
};

TEST_P(FrameKindTest, WarpEqualsCvWarpPerspective) {
  float transformData[9];
  CvMat transform = cvMat(3, 3, CV_32FC1, transformData);
  cvGetPerspectiveTransform(kQuad, kCodeCorners, &transform);
  cvWarpPerspective(frame_, expected_, &transform, CV_INTER_LINEAR + CV_WARP_FILL_OUTLIERS,
                    cvScalarAll(0));
  const std::optional<GreyRange> range = WarpQuadToCodeImage(frame_, kQuad, ours_, kCodeCorners);
  EXPECT_EQ(cv::norm(cv::cvarrToMat(expected_), cv::cvarrToMat(ours_), cv::NORM_INF), 0);
  // A grey range comes back only from our own warp, and only when PEMKO_FAST_WARP is on; otherwise
  // the result is empty and the range checks are skipped.
  ASSERT_EQ(range.has_value(), GetParam().ownWarp && PEMKO_FAST_WARP);
  if (range) {
    double darkest = 0;
    double brightest = 0;
    cvMinMaxLoc(expected_, &darkest, &brightest);
    // The range must be that of the warped image, with the black fill counted, and not that of the
    // source frame.
    EXPECT_EQ(range->darkest, darkest);
    EXPECT_EQ(range->brightest, brightest);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameKindTest, ::testing::ValuesIn(kFrameKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames too wide or too tall for OpenCV's remap give its error, as cvWarpPerspective does.
TEST(WarpQuadToCodeImageTest, FrameOpenCvRefusesGivesItsError) {
  // The same corners as kCodeCorners, so the transform is the identity and the frame's size is
  // what raises the error. Width and height are each tried at the limit.
  const CvPoint2D32f quad[4] = {{0, 0}, {90, 0}, {90, 90}, {0, 90}};
  for (const CvSize size : {cvSize(SHRT_MAX, 2), cvSize(2, SHRT_MAX)}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    GreyImage gray(size.width, size.height, 128);
    GreyImage code(90, 90, 0);
    EXPECT_THROW(WarpQuadToCodeImage(gray.get(), quad, code.get(), kCodeCorners), cv::Exception);
  }
}

// With the grey range found by the warp, the binarised code image is the one that warping with
// cvWarpPerspective and binarising it after gives: on smooth noise, and on three flat levels
// whose middle one lies just above the midpoint (0 + 101) / 2.
TEST(ReadCodeGridTest, BinarisedCodeImageEqualsWarpAndBinariseByOpenCv) {
  GreyImage noise(200, 160, 0);
  // Shares the pixels of `noise`, so the random fill and the in-place blur both end up in the
  // image that is read below.
  cv::Mat pixels = noise.mat();
  cv::randu(pixels, 0, 256);
  cv::GaussianBlur(pixels, pixels, cv::Size(0, 0), 3);
  GreyImage levels(200, 160, 0);
  levels.Fill(100, 0, 100, 160, 101);
  // The patch overlaps both halves, so all three levels meet. Its 51 lies just above the midpoint
  // 50.5 and belongs on the light side; a midpoint rounded up to 51 would make it dark.
  levels.Fill(60, 50, 80, 60, 51);
  const CvPoint2D32f quads[][4] = {
      {{20, 10}, {150, 25}, {140, 140}, {30, 120}},
      {{-30, -20}, {120, 5}, {100, 150}, {-10, 130}},
      {{60, 40}, {61, 40}, {61, 41}, {60, 41}},
  };
  for (const GreyImage* gray : {&noise, &levels}) {
    for (const auto& quad : quads) {
      SCOPED_TRACE(std::string(gray == &noise ? "noise" : "levels") + ", quad at x " +
                   std::to_string(quad[0].x));
      GreyImage read(90, 90, 0);
      bool grid[5][5];
      // ReadCodeGrid leaves the binarised image in `read`, not the grey warp, which is why the
      // expected image is binarised before the two are compared.
      ReadCodeGrid(gray->get(), quad, read.get(), kCodeCorners, 10, grid);
      float transformData[9];
      CvMat transform = cvMat(3, 3, CV_32FC1, transformData);
      cvGetPerspectiveTransform(quad, kCodeCorners, &transform);
      GreyImage expected(90, 90, 0);
      cvWarpPerspective(gray->get(), expected.get(), &transform,
                        CV_INTER_LINEAR + CV_WARP_FILL_OUTLIERS, cvScalarAll(0));
      BinariseCodeImage(expected.get());
      EXPECT_EQ(cv::norm(expected.mat(), read.mat(), cv::NORM_INF), 0);
    }
  }
}

}  // namespace
}  // namespace pemko::detail
