// pemko-markers: the PNG pictures and SVG sheets it writes, and how it refuses bad requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "render/marker_image.h"
#include "tools/tool_runner.h"

namespace pemko::test {
namespace {

const std::string kTool = PEMKO_MARKERS_EXE;

// Minimal well-formedness: every element closes, in order, and the root is one <svg>.
bool BalancedXml(const std::string& text, std::string& problem) {
  std::vector<std::string> open;
  int roots = 0;
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    const size_t end = text.find('>', at);
    if (end == std::string::npos) {
      problem = "unterminated tag";
      return false;
    }
    const std::string tag = text.substr(at + 1, end - at - 1);
    if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) {
        problem = "unexpected </" + tag.substr(1) + ">";
        return false;
      }
      open.pop_back();
      continue;
    }
    const std::string name = tag.substr(0, tag.find_first_of(" /\n"));
    if (open.empty()) ++roots;
    if (tag.back() != '/') open.push_back(name);
  }
  if (!open.empty() || roots != 1) {
    problem = open.empty() ? "not one root element" : "<" + open.back() + "> left open";
    return false;
  }
  return true;
}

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
            (std::set<std::string>{".pemko-output", "marker-0.png", "marker-1.png", "marker-2.png", "marker-3.png",
                                   "marker-4.png", "marker-5.png", "marker-6.png", "marker-7.png",
                                   "sheet-1.svg", "sheet-2.svg"}));
  for (int id = 0; id < 8; ++id) {
    SCOPED_TRACE(id);
    const std::string name = "marker-" + std::to_string(id) + ".png";
    const cv::Mat png = cv::imread(out / name, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(png.type(), CV_8UC1);
    ASSERT_EQ(png.size(), cv::Size(390, 390));
    EXPECT_EQ(cv::norm(png, render::MarkerImage(id, 30), cv::NORM_INF), 0);
  }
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
    EXPECT_EQ(Count(sheets, "<g id=\"marker-" + std::to_string(id) + "\">"), 1);
    EXPECT_EQ(Count(sheets, ">id " + std::to_string(id) + " - 50 mm<"), 1);
  }
  // Each black square is a 50 mm square in millimetre units, in a white 50 * 13 / 9 mm margin,
  // with two cut marks at each of its four corners.
  int squares = 0;
  for (size_t at = sheets.find("d=\"M"); at != std::string::npos;
       at = sheets.find("d=\"M", at + 1)) {
    const std::string first = sheets.substr(at, sheets.find('z', at) - at);
    squares += first.size() > 10 && first.compare(first.size() - 10, 10, "h50v50h-50") == 0;
  }
  EXPECT_EQ(squares, 8);
  EXPECT_EQ(Count(sheets, "width=\"72.2222\" height=\"72.2222\" fill=\"#fff\""), 8);
  EXPECT_EQ(Count(sheets, "<line "), 64);
}

TEST(MarkersTool, WritesTheChosenIdsAtTheChosenSizes) {
  const ScratchFolder out;
  const ToolRun run = RunTool(kTool, {"-o", out.path().string(), "--ids", "5,3", "--png-side",
                                      "100", "--mm", "30", "--paper", "letter"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Entries(out.path()),
            (std::set<std::string>{".pemko-output", "marker-3.png", "marker-5.png", "sheet-1.svg"}));
  const cv::Mat png = cv::imread(out / "marker-3.png", cv::IMREAD_UNCHANGED);
  EXPECT_EQ(cv::norm(png, render::MarkerImageOfSide(3, 100), cv::NORM_INF), 0);
  const std::string svg = ReadWholeFile(out / "sheet-1.svg");
  EXPECT_NE(svg.find("width=\"215.9mm\" height=\"279.4mm\""), std::string::npos);
  EXPECT_NE(svg.find("h30v30h-30z"), std::string::npos);
  EXPECT_NE(svg.find(">id 5 - 30 mm<"), std::string::npos);
  EXPECT_EQ(svg.find(">id 0 "), std::string::npos);
}

TEST(MarkersTool, MakesAMissingOutputDirectory) {
  const ScratchFolder scratch;
  const ToolRun run = RunTool(kTool, {"-o", scratch / "a/b", "--ids", "1", "--no-svg"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Entries(scratch / "a/b"), (std::set<std::string>{".pemko-output", "marker-1.png"}));
}

struct BadRequest {
  std::string name;
  std::vector<std::string> arguments;
};

void PrintTo(const BadRequest& c, std::ostream* os) { *os << c.name; }

class MarkersToolRefusal : public ::testing::TestWithParam<BadRequest> {};

TEST_P(MarkersToolRefusal, SaysWhyOnOneLineAndWritesNothing) {
  const ScratchFolder scratch;
  std::vector<std::string> arguments = GetParam().arguments;
  for (std::string& argument : arguments) {
    if (argument == "OUT") argument = scratch / "out";
  }
  const ToolRun run = RunTool(kTool, arguments);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(LineCount(run.errors), 1) << run.errors;
  EXPECT_EQ(run.errors.rfind("pemko-markers: ", 0), 0u) << run.errors;
  // Not even an empty folder.
  EXPECT_FALSE(std::filesystem::exists(scratch / "out"));
}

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
  const ToolRun run = RunTool(kTool, {"-o", file / "out"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(LineCount(run.errors), 1) << run.errors;
  EXPECT_EQ(Entries(scratch.path()), (std::set<std::string>{"plain-file"}));
  EXPECT_EQ(ReadWholeFile(file), "x");
}

}  // namespace
}  // namespace pemko::test
