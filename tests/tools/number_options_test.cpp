// Number options of every tool: what is not a finite number within the option's range is a bad
// command line (exit 2), said in one line that names the option and what it wants, before
// anything is read or written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/tool_runner.h"

namespace pemko::test {
namespace {

// Runs four command line tools with one bad number option at a time, or with two that contradict
// each other, and checks that they stop before doing any work. A case names the executable, its
// arguments and a piece of the expected message; one test body replaces the placeholders with
// scratch paths, runs the tool and examines the exit code, the error line and the folder. A second
// test reads the help text of three of the tools and looks for ranges that the refusal messages
// also state.
struct OptionCase {
  std::string name;
  std::string executable;
  std::vector<std::string> arguments;  // OUT: a folder or file in the scratch folder
  std::string message;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class NumberOptionTest : public testing::TestWithParam<OptionCase> {};

TEST_P(NumberOptionTest, RefusedInOneLineBeforeAnythingIsDone) {
  const OptionCase& c = GetParam();
  const ScratchFolder scratch;
  // The file exists but holds text, not a picture. A tool that read it before checking its options
  // could complain about the image instead, and the message test below would then fail.
  const std::string image = scratch.WriteText("a.png", "not read before the options are");
  std::vector<std::string> arguments = c.arguments;
  // The arguments are copied from the case because the parameter is constant, and the placeholders
  // are replaced only where they are a whole argument.
  for (std::string& argument : arguments) {
    if (argument == "OUT") argument = scratch / "out";
    if (argument == "IMAGE") argument = image;
  }
  const ToolRun run = RunTool(c.executable, arguments);
  // The exact code matters here: 2 stands for a bad command line, so another failure with a
  // different code does not pass.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(LineCount(run.errors), 1) << run.errors;
  // The message is searched for anywhere in the error text, so a case may give just the part that
  // matters to it, such as the range.
  EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  // The image must be the only entry left: a tool that had created its output before checking
  // would show up here as "out".
  EXPECT_EQ(Entries(scratch.path()), std::set<std::string>{"a.png"});
}

const std::string kDetect = PEMKO_DETECT_EXE;
const std::string kRender = PEMKO_RENDER_EXE;
const std::string kMarkers = PEMKO_MARKERS_EXE;
const std::string kHost = PEMKO_HOST_EXE;

// The cases cover words, nan and infinities, fractions where whole numbers are wanted, and values
// outside the range. Keep and update are each acceptable alone at 0.2 and 0.3, so those cases test
// the relation between them, and equal values are refused too. The smallest picture side follows
// the margin: 9 + 2 * 2 = 13 by default, so 12 fails, and 9 + 2 * 6 = 21 with a margin of 6, so 20
// fails.
INSTANTIATE_TEST_SUITE_P(
    Tools, NumberOptionTest,
    testing::ValuesIn(std::vector<OptionCase>{
        {"DetectFovNan", kDetect, {"IMAGE", "--fov", "nan"}, "--fov: 'nan' is not a finite number"},
        {"DetectFovInfinite", kDetect, {"IMAGE", "--fov", "inf"}, "'inf' is not a finite number"},
        {"DetectFovZero",
         kDetect,
         {"IMAGE", "--fov", "0"},
         "'0' is out of range: give a number from 0.05 to 20"},
        {"DetectFovHuge", kDetect, {"IMAGE", "--fov", "1e300"}, "from 0.05 to 20"},
        {"DetectFovWord", kDetect, {"IMAGE", "--fov", "wide"}, "'wide' is not a number"},
        {"DetectMinAreaNan", kDetect, {"IMAGE", "--min-area", "nan"}, "not a finite number"},
        {"DetectMinAreaZero", kDetect, {"IMAGE", "--min-area", "0"}, "from 1 to 921600"},
        {"DetectMinEdgeMinusInfinity",
         kDetect,
         {"IMAGE", "--min-edge", "-inf"},
         "not a finite number"},
        {"DetectKeepNan", kDetect, {"IMAGE", "--keep", "nan"}, "not a finite number"},
        {"DetectUpdateHuge", kDetect, {"IMAGE", "--update", "1e9"}, "from 0 to 1"},
        {"DetectKeepAtUpdate",
         kDetect,
         {"IMAGE", "--keep", "0.2", "--update", "0.2"},
         "--keep must be less than --update"},
        {"DetectKeepAboveUpdate",
         kDetect,
         {"IMAGE", "--keep", "0.3", "--update", "0.2"},
         "--keep must be less than --update"},
        {"DetectZnearNan", kDetect, {"IMAGE", "--znear", "nan"}, "not a finite number"},
        {"DetectZfarInfinite", kDetect, {"IMAGE", "--zfar", "inf"}, "not a finite number"},
        {"DetectFpsHuge", kDetect, {"IMAGE", "--fps", "1e12"}, "from 0.1 to 1000"},
        {"DetectMaxFramesFraction", kDetect, {"IMAGE", "-n", "2.5"}, "'2.5' is not a whole number"},
        {"DetectMaxFramesZero",
         kDetect,
         {"IMAGE", "-n", "0"},
         "give a whole number from 1 to 1000000000"},
        {"DetectCameraFraction", kDetect, {"--camera", "0.5"}, "not a whole number"},
        {"RenderFovNan", kRender, {"-o", "OUT", "--fov", "nan"}, "not a finite number"},
        {"RenderNoiseNan", kRender, {"-o", "OUT", "--noise", "nan"}, "not a finite number"},
        {"RenderBlurHuge", kRender, {"-o", "OUT", "--blur", "1e6"}, "from 0 to 25"},
        {"RenderBlurLarge", kRender, {"-o", "OUT", "--blur", "1e5"}, "from 0 to 25"},
        {"RenderWidthHuge", kRender, {"-o", "OUT", "--width", "1e9"}, "from 16 to 8192"},
        {"RenderFramesFraction", kRender, {"-o", "OUT", "--frames", "2.5"}, "not a whole number"},
        {"RenderSideNan", kRender, {"-o", "OUT", "--side-min", "nan"}, "not a finite number"},
        {"RenderTiltInfinite", kRender, {"-o", "OUT", "--tilt-max", "inf"}, "not a finite number"},
        {"RenderGreyNan", kRender, {"-o", "OUT", "--grey", "nan"}, "not a finite number"},
        {"RenderGradientNan", kRender, {"-o", "OUT", "--gradient", "nan"}, "not a finite number"},
        {"RenderGradientAngleInfinite",
         kRender,
         {"-o", "OUT", "--gradient-angle", "inf"},
         "not a finite number"},
        {"RenderInkNan", kRender, {"-o", "OUT", "--ink", "nan"}, "not a finite number"},
        {"RenderSeedNegative", kRender, {"-o", "OUT", "--seed", "-1"}, "from 0 to 4294967295"},
        {"RenderFpsNan", kRender, {"-o", "OUT", "--fps", "nan"}, "not a finite number"},
        {"RenderHideFramesWord",
         kRender,
         {"-o", "OUT", "--hide-frames", "one,2"},
         "'one' is not a number"},
        {"MarkersMillimetresNan", kMarkers, {"-o", "OUT", "--mm", "nan"}, "not a finite number"},
        {"MarkersMillimetresInfinite",
         kMarkers,
         {"-o", "OUT", "--mm", "inf"},
         "not a finite number"},
        {"MarkersPngSideBelowTheMargins",
         kMarkers,
         {"-o", "OUT", "--png-side", "12"},
         "'12' is out of range: give a whole number from 13 (9 + 2 x margin) to 8192"},
        {"MarkersPngSideBelowWiderMargins",
         kMarkers,
         {"-o", "OUT", "--png-side", "20", "--margin", "6"},
         "from 21 (9 + 2 x margin)"},
        {"MarkersPngSideHuge", kMarkers, {"-o", "OUT", "--png-side", "100000"}, "to 8192"},
        {"MarkersMarginFraction", kMarkers, {"-o", "OUT", "--margin", "2.5"}, "not a whole number"},
        {"HostMaxFramesNan", kHost, {"IMAGE", "-n", "nan"}, "not a finite number"},
    }),
    [](const testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

// --help states the range each option takes, the same one that its check enforces.
TEST(NumberOptionHelp, StatesTheRangesThatAreChecked) {
  const ScratchFolder logs;
  // Help goes to standard output, so this test looks at the captured output and not at the error
  // text that the refusals use.
  const ProcessResult markers = RunProcess(kMarkers, {"--help"}, logs.path());
  // The lower limit is stated as a formula, since it depends on another option; a refusal prints
  // the number worked out for the margin given.
  EXPECT_NE(markers.out.find("--png-side INT:9 + 2 x margin to 8192"), std::string::npos)
      << markers.out;
  // These limits are the ones in the refusal of a field of view of 0 above, so a change of the
  // range has to be made in both tests.
  const ProcessResult detect = RunProcess(kDetect, {"--help"}, logs.path());
  EXPECT_NE(detect.out.find("--fov FLOAT:0.05 to 20"), std::string::npos) << detect.out;
  // The refusals of a blur of 1e5 and 1e6 expect this same range.
  const ProcessResult render = RunProcess(kRender, {"--help"}, logs.path());
  EXPECT_NE(render.out.find("--blur FLOAT:0 to 25"), std::string::npos) << render.out;
}

}  // namespace
}  // namespace pemko::test
