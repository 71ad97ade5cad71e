// pemko-markers: the PNG pictures and SVG sheets it writes, and how it refuses bad requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "render/marker_image.h"
#include "tools/tool_runner.h"

namespace pemko::test {
namespace {

// Runs the marker tool as a separate process and judges it from outside, by its exit code, its
// error text, the names in the output folder, and the pictures and sheets read back. Pictures are
// compared pixel for pixel with what the render code draws for the same id and size. Sheets are
// searched as plain text, so the tests depend on the exact attribute order, number format and line
// breaks that the tool writes. Each test makes its own scratch folder, and this path is the only
// object they share.
const std::string kTool = PEMKO_MARKERS_EXE;

// Minimal well-formedness: every element closes, in order, and the root is one <svg>.
bool BalancedXml(const std::string& text, std::string& problem) {
  // Names of the elements not yet closed, innermost last; a closing tag may only match the last
  // one.
  std::vector<std::string> open;
  int roots = 0;
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    const size_t end = text.find('>', at);
    if (end == std::string::npos) {
      problem = "unterminated tag";
      return false;
    }
    const std::string tag = text.substr(at + 1, end - at - 1);
    // Declarations, comments and the like open nothing and need no closing tag, so they stay off
    // the stack.
    if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
    if (tag[0] == '/') {
      // Testing for an empty stack first matters: a stray closing tag at the top level would
      // otherwise call back() on an empty vector.
      if (open.empty() || open.back() != tag.substr(1)) {
        problem = "unexpected </" + tag.substr(1) + ">";
        return false;
      }
      open.pop_back();
      continue;
    }
    // The name ends at the first space, slash or line break, so "g id=..." gives "g" and "br/"
    // gives "br". With none of these, find_first_of returns npos and the whole tag is the name.
    const std::string name = tag.substr(0, tag.find_first_of(" /\n"));
    // An element that starts while nothing is open is a root. This must come before the push
    // below, and it also counts a root that closes itself.
    if (open.empty()) ++roots;
    if (tag.back() != '/') open.push_back(name);
  }
  // Text without elements leaves the stack empty but has no root, and two elements side by side at
  // the top give two; both fail here.
  if (!open.empty() || roots != 1) {
    problem = open.empty() ? "not one root element" : "<" + open.back() + "> left open";
    return false;
  }
  return true;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(MarkersTool, WritesTheEightPicturesAndTheSheets) {
  const ScratchFolder out;
  const ToolRun run = RunTool(kTool, {"--out", out.path().string()});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  // Only the finished files: no temporary file is left behind.
  EXPECT_EQ(Entries(out.path()),
            (std::set<std::string>{".pemko-output", "marker-0.png", "marker-1.png", "marker-2.png",
                                   "marker-3.png", "marker-4.png", "marker-5.png", "marker-6.png",
                                   "marker-7.png", "sheet-1.svg", "sheet-2.svg"}));
  for (int id = 0; id < 8; ++id) {
    SCOPED_TRACE(id);
    const std::string name = "marker-" + std::to_string(id) + ".png";
    const cv::Mat png = cv::imread(out / name, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(png.type(), CV_8UC1);
    // The side is 13 cells of 30 pixels: the 9 cells of the marker and a margin of 2 on both
    // sides.
    ASSERT_EQ(png.size(), cv::Size(390, 390));
    EXPECT_EQ(cv::norm(png, render::MarkerImage(id, 30), cv::NORM_INF), 0);
  }
  // The sheets are joined so that the counts below hold whichever page a marker lands on, and so
  // that a marker drawn on both pages counts as two.
  std::string sheets;
  for (const char* name : {"sheet-1.svg", "sheet-2.svg"}) {
    SCOPED_TRACE(name);
    const std::string svg = ReadWholeFile(out / name);
    std::string problem;
    EXPECT_TRUE(BalancedXml(svg, problem)) << problem;
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" "
                       "height=\"297mm\" viewBox=\"0 0 210 297\">"),
              std::string::npos);
    sheets += svg;
  }
  for (int id = 0; id < 8; ++id) {
    SCOPED_TRACE(id);
    // The closing quote and bracket are part of the text searched for, so only the group with
    // exactly this id matches.
    EXPECT_EQ(Count(sheets, "<g id=\"marker-" + std::to_string(id) + "\">"), 1);
    EXPECT_EQ(Count(sheets, ">id " + std::to_string(id) + " - 50 mm<"), 1);
  }
  // Each black square is a 50 mm square in millimetre units, in a white 50 * 13 / 9 mm margin,
  // with two cut marks at each of its four corners.
  int squares = 0;
  for (size_t at = sheets.find("d=\"M"); at != std::string::npos;
       at = sheets.find("d=\"M", at + 1)) {
    // Takes the path only up to its first z, which is its first closed outline. The outline counts
    // as a black square if its last ten characters are the three sides right, down and back left;
    // the size test keeps the subtraction from wrapping below zero.
    const std::string first = sheets.substr(at, sheets.find('z', at) - at);
    squares += first.size() > 10 && first.compare(first.size() - 10, 10, "h50v50h-50") == 0;
  }
  EXPECT_EQ(squares, 8);
  EXPECT_EQ(Count(sheets, "width=\"72.2222\" height=\"72.2222\" fill=\"#fff\""), 8);
  // Eight markers with four corners and two marks a corner make 64 lines, so no other line may be
  // drawn on the sheets.
  EXPECT_EQ(Count(sheets, "<line "), 64);
}

TEST(MarkersTool, WritesTheChosenIdsAtTheChosenSizes) {
  const ScratchFolder out;
  const ToolRun run = RunTool(kTool, {"-o", out.path().string(), "--ids", "5,3", "--png-side",
                                      "100", "--mm", "30", "--paper", "letter"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Entries(out.path()), (std::set<std::string>{".pemko-output", "marker-3.png",
                                                        "marker-5.png", "sheet-1.svg"}));
  // A side of 100 does not divide into 13 whole cells, so the expected picture comes from
  // MarkerImageOfSide, which takes a side, and not from MarkerImage, which takes a cell size.
  const cv::Mat png = cv::imread(out / "marker-3.png", cv::IMREAD_UNCHANGED);
  EXPECT_EQ(cv::norm(png, render::MarkerImageOfSide(3, 100), cv::NORM_INF), 0);
  const std::string svg = ReadWholeFile(out / "sheet-1.svg");
  EXPECT_NE(svg.find("width=\"215.9mm\" height=\"279.4mm\""), std::string::npos);
  // The trailing z shows that the outline is closed right after its third side, the fourth being
  // implied.
  EXPECT_NE(svg.find("h30v30h-30z"), std::string::npos);
  EXPECT_NE(svg.find(">id 5 - 30 mm<"), std::string::npos);
  EXPECT_EQ(svg.find(">id 0 "), std::string::npos);
}

TEST(MarkersTool, MakesAMissingOutputDirectory) {
  const ScratchFolder scratch;
  // Neither "a" nor "a/b" exists yet, so the tool has to make both levels.
  const ToolRun run = RunTool(kTool, {"-o", scratch / "a/b", "--ids", "1", "--no-svg"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Entries(scratch / "a/b"), (std::set<std::string>{".pemko-output", "marker-1.png"}));
}

// One marker of a sheet as drawn: its white printed square, its cut marks and its label.
struct DrawnMarker {
  cv::Rect2d square;
  cv::Rect2d reach;  // the square with its cut marks
  double labelWidth = 0;
};

// Reads a number out of an element's text. The leading space keeps "width" from matching inside
// "stroke-width", and the 3 added to the name's length skips that space, the equals sign and the
// quote. The conversion stops at the closing quote, so x="12.5" gives 12.5. An attribute that is
// absent gives -1.
double Attribute(const std::string& element, const std::string& name) {
  const std::size_t at = element.find(" " + name + "=\"");
  return at == std::string::npos ? -1 : std::stod(element.substr(at + name.size() + 3));
}

std::vector<DrawnMarker> DrawnMarkers(const std::string& svg) {
  std::vector<DrawnMarker> markers;
  for (std::size_t at = svg.find("<g id=\"marker-"); at != std::string::npos;
       at = svg.find("<g id=\"marker-", at + 1)) {
    // A marker's group ends where an inner group and the outer one close on consecutive lines. If
    // the tool laid these out differently, the text would run on into the following markers.
    const std::string group = svg.substr(at, svg.find("</g>\n</g>", at) - at);
    const std::string rect = group.substr(group.find("<rect "));
    DrawnMarker marker;
    marker.square = {Attribute(rect, "x"), Attribute(rect, "y"), Attribute(rect, "width"),
                     Attribute(rect, "height")};
    marker.reach = marker.square;
    for (std::size_t line = group.find("<line "); line != std::string::npos;
         line = group.find("<line ", line + 1)) {
      const std::string element = group.substr(line, group.find("/>", line) - line);
      for (const char* end : {"1", "2"}) {
        const cv::Point2d point(Attribute(element, std::string("x") + end),
                                Attribute(element, std::string("y") + end));
        marker.reach |= cv::Rect2d(point, cv::Size2d(0, 0));
      }
    }
    const std::string text = group.substr(group.find("<text "));
    // The label is what stands between the end of the opening text tag and its closing tag.
    const std::string label =
        text.substr(text.find('>') + 1, text.find("</text>") - text.find('>') - 1);
    // An estimate, as no font is measured: each character counts as 0.6 of the font size. A label
    // of 12 characters at size 4 comes to 28.8.
    marker.labelWidth = 0.6 * Attribute(text, "font-size") * static_cast<double>(label.size());
    markers.push_back(marker);
  }
  return markers;
}

struct SheetCase {
  std::string name;
  std::string mm;
  std::string paper;
  cv::Size2d page;
  std::size_t perPage;
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class SheetLayoutTest : public ::testing::TestWithParam<SheetCase> {};

// As many markers a page as fit, each with its cut marks on the page and clear of the footer and
// of the other markers, its label between the cut marks of its corners.
TEST_P(SheetLayoutTest, PacksTheMarkersThatFit) {
  const SheetCase& c = GetParam();
  const ScratchFolder out;
  const ToolRun run =
      RunTool(kTool, {"-o", out.path().string(), "--mm", c.mm, "--paper", c.paper, "--no-png"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // Division rounded up: 8 markers at 2 a page give (8 + 2 - 1) / 2 = 4 pages, and at 8 a page
  // they give 1.
  const std::size_t pages = (8 + c.perPage - 1) / c.perPage;
  // This must stop the test on a mismatch, because the loop below opens the sheets by number.
  ASSERT_EQ(Entries(out.path()).size(), pages + 1);  // and the stamp
  for (std::size_t page = 1; page <= pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::vector<DrawnMarker> markers =
        DrawnMarkers(ReadWholeFile(out / ("sheet-" + std::to_string(page) + ".svg")));
    // Pages before the last must be full, and the last holds the remainder: at 2 a page, 8 - 3 * 2
    // = 2.
    EXPECT_EQ(markers.size(), page < pages ? c.perPage : 8 - (pages - 1) * c.perPage);
    // Leaves 5 mm free at the left, right and top and 20 mm at the bottom: on A4 an area of 200 by
    // 272 mm.
    const cv::Rect2d usable(5, 5, c.page.width - 10, c.page.height - 5 - 20);  // above the footer
    for (std::size_t i = 0; i < markers.size(); ++i) {
      SCOPED_TRACE("marker " + std::to_string(i));
      EXPECT_EQ(markers[i].reach & usable, markers[i].reach);
      EXPECT_LT(markers[i].labelWidth, markers[i].square.width);
      // Comparing only with earlier markers takes each pair once and never a marker with itself.
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_TRUE((markers[i].reach & markers[j].reach).empty());
    }
  }
}

// The printed square is 13 / 9 of the marker's side. At 80 mm it is 115.56 mm, and two side by
// side need 231.11 mm, more than the width of A4 or letter, so those pages have a single column.
INSTANTIATE_TEST_SUITE_P(
    Sheets, SheetLayoutTest,
    ::testing::Values(SheetCase{"A4At80mm", "80", "a4", {210, 297}, 2},
                      SheetCase{"A4At50mm", "50", "a4", {210, 297}, 4},
                      SheetCase{"A4At20mm", "20", "a4", {210, 297}, 8},
                      SheetCase{"A4At7mm", "7", "a4", {210, 297}, 8},
                      SheetCase{"A3At120mm", "120", "a3", {297, 420}, 2},
                      SheetCase{"LetterAt80mm", "80", "letter", {215.9, 279.4}, 1}),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return info.param.name; });

struct BadRequest {
  std::string name;
  std::vector<std::string> arguments;
};

void PrintTo(const BadRequest& c, std::ostream* os) { *os << c.name; }

class MarkersToolRefusal : public ::testing::TestWithParam<BadRequest> {};

TEST_P(MarkersToolRefusal, SaysWhyOnOneLineAndWritesNothing) {
  const ScratchFolder scratch;
  std::vector<std::string> arguments = GetParam().arguments;
  // The scratch folder's path is known only at run time, so the cases write OUT for it. The test
  // does not create that folder itself, so if it exists afterwards, the tool made it.
  for (std::string& argument : arguments) {
    if (argument == "OUT") argument = scratch / "out";
  }
  const ToolRun run = RunTool(kTool, arguments);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(LineCount(run.errors), 1) << run.errors;
  // Searching backwards from position 0 can match only at the very start, so this tests the prefix
  // of the message.
  EXPECT_EQ(run.errors.rfind("pemko-markers: ", 0), 0u) << run.errors;
  // Not even an empty folder.
  EXPECT_FALSE(std::filesystem::exists(scratch / "out"));
}

// The list "2,8" holds one good id and one bad one, and the whole request must be refused, not
// just the bad half. A picture side of 12 is one pixel short of the 13 cells.
INSTANTIATE_TEST_SUITE_P(
    Requests, MarkersToolRefusal,
    ::testing::Values(BadRequest{"NoOutput", {}},
                      BadRequest{"IdOutOfRange", {"-o", "OUT", "--ids", "2,8"}},
                      BadRequest{"NegativeId", {"-o", "OUT", "--ids", "-1"}},
                      BadRequest{"PictureTooSmall", {"-o", "OUT", "--png-side", "12"}},
                      BadRequest{"ZeroMillimetres", {"-o", "OUT", "--mm", "0"}},
                      BadRequest{"TooLargeForThePaper", {"-o", "OUT", "--mm", "250"}},
                      BadRequest{"UnknownPaper", {"-o", "OUT", "--paper", "a5"}},
                      BadRequest{"NoMargin", {"-o", "OUT", "--margin", "0"}},
                      BadRequest{"UnknownOption", {"-o", "OUT", "--colour", "red"}}),
    [](const ::testing::TestParamInfo<BadRequest>& info) { return info.param.name; });

TEST(MarkersTool, OutputPlaceUnderAFileFailsAndWritesNothing) {
  const ScratchFolder scratch;
  const std::filesystem::path file = scratch / "plain-file";
  { std::ofstream(file) << "x"; }
  // The parent of the requested folder is a regular file, so the folder cannot be created. Unlike
  // the refusals above, the arguments themselves are well formed.
  const ToolRun run = RunTool(kTool, {"-o", file / "out"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(LineCount(run.errors), 1) << run.errors;
  EXPECT_EQ(Entries(scratch.path()), (std::set<std::string>{"plain-file"}));
  // The file that stood in the way must keep its contents, not be replaced by a folder or emptied.
  EXPECT_EQ(ReadWholeFile(file), "x");
}

}  // namespace
}  // namespace pemko::test
