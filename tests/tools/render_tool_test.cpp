// pemko-render: frames and truth files that parse and agree, reproducible from the seed, and
// refusals that say why and write nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

#include "render/json.h"
#include "render/projection.h"
#include "tools/tool_runner.h"

namespace pemko::test {
namespace {

using nlohmann::json;
const std::string kTool = PEMKO_RENDER_EXE;

// Reads truth.json from the top of the folder; tests that write to a subfolder parse it
// themselves. Malformed text throws, which fails the test.
json Truth(const ScratchFolder& out) { return json::parse(ReadWholeFile(out / "truth.json")); }

TEST(RenderTool, WritesRandomFramesAndTheirTruth) {
  const ScratchFolder out;
  // --count is the number of markers in a frame. Without --frames a single frame is written, as
  // the checks below expect.
  const ToolRun run =
      RunTool(kTool, {"-o", out.path().string(), "--width", "320", "--height", "240", "--count",
                      "3", "--seed", "5", "--noise", "2", "--side-min", "30", "--side-max", "60"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // The whole set of names is compared, so a leftover or unexpected file fails the test as well as
  // a missing one.
  EXPECT_EQ(Entries(out.path()),
            (std::set<std::string>{".pemko-output", "frame-0000.png", "truth.json"}));
  const json truth = Truth(out);
  const render::Camera camera = truth.at("camera").get<render::Camera>();
  EXPECT_EQ(camera.width, 320);
  EXPECT_EQ(camera.height, 240);
  ASSERT_EQ(truth.at("frames").size(), 1u);
  const json& frame = truth.at("frames").at(0);
  EXPECT_EQ(frame.at("image"), "frame-0000.png");
  // The frame object also holds the image name, so reading a FrameTruth must tolerate keys it does
  // not use.
  const render::FrameTruth markers = frame.get<render::FrameTruth>();
  ASSERT_EQ(markers.markers.size(), 3u);
  for (const render::MarkerTruth& marker : markers.markers) {
    SCOPED_TRACE(marker.id);
    // The corners are those of the pose.
    const std::array<cv::Point2d, 4> corners = render::ProjectCorners(camera, marker.pose);
    // The camera and the pose both come from the file, so the truth must be enough by itself to
    // find the corners again.
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(cv::norm(corners[k] - marker.corners[k]), 0, 1e-9);
      EXPECT_GT(marker.corners[k].x, 0);
      EXPECT_LT(marker.corners[k].x, 320);
      EXPECT_GT(marker.corners[k].y, 0);
      EXPECT_LT(marker.corners[k].y, 240);
    }
    EXPECT_GE(marker.sidePixels, 30);
  }
  // The flag keeps the format stored in the file. The default would convert to three channels of 8
  // bits and make the type check below pass for a grey image too.
  const cv::Mat image = cv::imread(out / "frame-0000.png", cv::IMREAD_UNCHANGED);
  EXPECT_EQ(image.size(), cv::Size(320, 240));
  EXPECT_EQ(image.type(), CV_8UC3);
}

TEST(RenderTool, SameSeedSameFrames) {
  const ScratchFolder a, b;
  const std::vector<std::string> options = {
      "--width", "160", "--height",   "120", "--frames",   "2", "--clutter", "--noise", "3",
      "--seed",  "9",   "--side-min", "20",  "--side-max", "30"};
  // The two runs differ only in their output folder, so equal bytes in truth.json also mean that
  // the output path does not get into it.
  std::vector<std::string> first = {"-o", a.path().string()}, second = {"-o", b.path().string()};
  first.insert(first.end(), options.begin(), options.end());
  second.insert(second.end(), options.begin(), options.end());
  ASSERT_EQ(RunTool(kTool, first).exitCode, 0);
  ASSERT_EQ(RunTool(kTool, second).exitCode, 0);
  for (const char* name : {"frame-0000.png", "frame-0001.png", "truth.json"}) {
    SCOPED_TRACE(name);
    const std::string content = ReadWholeFile(a / name);
    // Two empty reads would compare equal, so the content is checked first.
    EXPECT_FALSE(content.empty());
    EXPECT_EQ(content, ReadWholeFile(b / name));
  }
  // Guards against a run that repeats one picture, which the comparison between the folders would
  // not notice.
  EXPECT_NE(ReadWholeFile(a / "frame-0000.png"), ReadWholeFile(a / "frame-0001.png"));
}

TEST(RenderTool, RendersASceneFileWithItsCameraAndHiddenParts) {
  const ScratchFolder out;
  // The marker moves by 4 pixels between the two frames, and the camera is given in the file, not
  // by options.
  const json scene = {
      {"camera", {{"width", 200}, {"height", 150}, {"fov", 1.1}}},
      {"frames",
       {{{"markers", {{{"id", 6}, {"centre", {100, 75}}, {"side", 80}, {"roll", 90}}}}},
        {{"markers", {{{"id", 6}, {"centre", {104, 75}}, {"side", 80}, {"roll", 90}}}}}}}};
  { std::ofstream(out / "scene.json") << scene.dump(); }
  // The hiding takes id, edge and fraction: edge 2 of marker 6. The frame range 1,1 counts from 0
  // and includes both ends, so only the second frame is affected. The output folder does not exist
  // yet, so the tool must create it.
  const ToolRun run =
      RunTool(kTool, {"-o", out / "frames", "--scene", out / "scene.json", "--hide-edge", "6,2,0.4",
                      "--hide-frames", "1,1", "--prefix", "shot"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Entries(out / "frames"), (std::set<std::string>{".pemko-output", "shot-0000.png",
                                                            "shot-0001.png", "truth.json"}));
  const json truth = json::parse(ReadWholeFile(out / "frames/truth.json"));
  // The camera of the scene file written out again; corners computed with it match only if the
  // tool used that camera.
  const render::Camera camera{200, 150, 1.1};
  render::PoseLayout layout;
  layout.centre = {100, 75};
  layout.side = 80;
  layout.roll = 90;
  const render::FrameTruth first = truth.at("frames").at(0).get<render::FrameTruth>();
  ASSERT_EQ(first.markers.size(), 1u);
  EXPECT_EQ(first.markers[0].id, 6);
  const std::array<cv::Point2d, 4> expected =
      render::ProjectCorners(camera, render::MakePose(camera, layout));
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(cv::norm(first.markers[0].corners[k] - expected[k]), 0, 1e-9);
  }
  EXPECT_TRUE(first.markers[0].patches.empty());
  const render::FrameTruth second = truth.at("frames").at(1).get<render::FrameTruth>();
  // An ASSERT, because the next line reads the first patch.
  ASSERT_EQ(second.markers[0].patches.size(), 1u);
  EXPECT_EQ(second.markers[0].patches[0].index, 2);
  EXPECT_EQ(cv::imread(out / "frames/shot-0001.png").size(), cv::Size(200, 150));
}

class RenderVideoTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RenderVideoTest, WritesAVideoBesideTheFrames) {
  const ScratchFolder out;
  const std::string name = "clip." + GetParam();
  // --no-png leaves the video as the only picture output, while the truth still has an entry for
  // each of the three frames.
  const ToolRun run =
      RunTool(kTool, {"-o", out.path().string(), "--width", "160", "--height", "120", "--frames",
                      "3", "--side-min", "20", "--side-max", "30", "--video", name, "--no-png"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Entries(out.path()), (std::set<std::string>{".pemko-output", name, "truth.json"}));
  // A floor on the size that catches an empty or nearly empty file; the frames are not decoded.
  EXPECT_GT(ReadWholeFile(out / name).size(), 1000u);
  EXPECT_EQ(Truth(out).at("frames").size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RenderVideoTest, ::testing::Values("avi", "mkv", "mp4"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // The file extension is also the test name, so it may hold only
                           // letters, digits and underscores.
                           return info.param;
                         });

struct BadRequest {
  std::string name;
  // The argument OUT and the prefix FILE: are placeholders, replaced in the test by paths in its
  // scratch folder.
  std::vector<std::string> arguments;
};

void PrintTo(const BadRequest& c, std::ostream* os) { *os << c.name; }

class RenderToolRefusal : public ::testing::TestWithParam<BadRequest> {};

TEST_P(RenderToolRefusal, SaysWhyOnOneLineAndWritesNothing) {
  // Each input file below is written in a block of its own, so its stream is flushed and closed
  // before the tool reads it.
  const ScratchFolder scratch;
  { std::ofstream(scratch / "broken.json") << "{\"markers\": ["; }
  { std::ofstream(scratch / "wrong-type.json") << "{\"markers\": [{\"id\": \"three\"}]}"; }
  { std::ofstream(scratch / "not-a-picture.png") << "text"; }
  // A copy, because the parameter is const and the placeholders are replaced in place.
  std::vector<std::string> arguments = GetParam().arguments;
  for (std::string& argument : arguments) {
    if (argument == "OUT") argument = scratch / "out";
    // Drops the five characters of the prefix: FILE:none.json becomes none.json in the scratch
    // folder, which is not created there, so it stands for a missing file.
    if (argument.rfind("FILE:", 0) == 0) argument = scratch / argument.substr(5);
  }
  const ToolRun run = RunTool(kTool, arguments);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(LineCount(run.errors), 1) << run.errors;
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // message begins with the program's name.
  EXPECT_EQ(run.errors.rfind("pemko-render: ", 0), 0u) << run.errors;
  // Not even an empty folder.
  EXPECT_FALSE(std::filesystem::exists(scratch / "out"));
}

// Apart from NoOutput, each case names OUT, which gives the folder check its meaning.
// MarkersDoNotFit is wrong only once placement is tried, so the tool must place the markers before
// it creates the folder.
INSTANTIATE_TEST_SUITE_P(
    Requests, RenderToolRefusal,
    ::testing::Values(
        BadRequest{"NoOutput", {"--count", "2"}},
        BadRequest{"FrameTooSmall", {"-o", "OUT", "--width", "8"}},
        BadRequest{"TooManyMarkers", {"-o", "OUT", "--count", "9"}},
        BadRequest{"IdOutOfRange", {"-o", "OUT", "--ids", "1,8"}},
        BadRequest{"SidesReversed", {"-o", "OUT", "--side-min", "100", "--side-max", "50"}},
        BadRequest{"MarkersDoNotFit",
                   {"-o", "OUT", "--count", "8", "--side-min", "300", "--side-max", "400"}},
        BadRequest{"MissingSceneFile", {"-o", "OUT", "--scene", "FILE:none.json"}},
        BadRequest{"BrokenSceneFile", {"-o", "OUT", "--scene", "FILE:broken.json"}},
        BadRequest{"WrongTypeInSceneFile", {"-o", "OUT", "--scene", "FILE:wrong-type.json"}},
        BadRequest{"UnreadableBackground", {"-o", "OUT", "--background", "FILE:not-a-picture.png"}},
        BadRequest{"TwoBackgrounds", {"-o", "OUT", "--clutter", "--grey", "100"}},
        BadRequest{"MalformedHiding", {"-o", "OUT", "--ids", "1", "--hide-edge", "1,2"}},
        BadRequest{"HidingAnAbsentId", {"-o", "OUT", "--ids", "1", "--hide-edge", "2,0,0.3"}},
        BadRequest{"HidingEdgeOutOfRange", {"-o", "OUT", "--ids", "1", "--hide-corner", "1,4,0.3"}},
        BadRequest{"UnknownVideoType", {"-o", "OUT", "--video", "clip.xyz"}},
        BadRequest{"VideoOutsideTheOutput", {"-o", "OUT", "--video", "../clip.avi"}},
        BadRequest{"PrefixWithADirectory", {"-o", "OUT", "--prefix", "a/b"}}),
    [](const ::testing::TestParamInfo<BadRequest>& info) { return info.param.name; });

TEST(RenderTool, OutputPlaceUnderAFileFailsAndWritesNothing) {
  const ScratchFolder scratch;
  const std::filesystem::path file = scratch / "plain-file";
  { std::ofstream(file) << "x"; }
  // A folder cannot be created below a regular file, so the options are valid and the failure
  // comes from the file system.
  const ToolRun run = RunTool(kTool, {"-o", file / "out"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(LineCount(run.errors), 1) << run.errors;
  // Lists the scratch folder itself, so output written beside the file would show too.
  EXPECT_EQ(Entries(scratch.path()), (std::set<std::string>{"plain-file"}));
}

}  // namespace
}  // namespace pemko::test

namespace pemko::test {
namespace {

// The focal lengths differ and the principal point is off the middle, which would be (160, 120),
// so swapped axes or a camera rebuilt from the size alone would show.
void WriteCalibrationFile(const std::string& path) {
  cv::FileStorage file(path, cv::FileStorage::WRITE);
  file << "image_width" << 320 << "image_height" << 240;
  file << "camera_matrix" << cv::Mat(cv::Matx33d(260, 0, 166.5, 0, 268, 118.25, 0, 0, 1));
  file << "distortion_coefficients" << cv::Mat(std::vector<double>{-0.3, 0.09, 0, 0, 0}, true);
}

// The frames take the calibration's camera and size, and the truth keeps it.
TEST(RenderTool, RendersThroughACalibration) {
  const ScratchFolder out, files;
  WriteCalibrationFile(files / "calib.yml");
  // No width or height is given; the frame size has to come from the calibration.
  const ToolRun run = RunTool(kTool, {"-o", out.path().string(), "--calibration",
                                      files / "calib.yml", "--count", "2", "--seed", "4",
                                      "--side-min", "40", "--side-max", "60"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const json truth = Truth(out);
  const render::Camera camera = truth.at("camera").get<render::Camera>();
  EXPECT_EQ(camera.Size(), cv::Size(320, 240));
  EXPECT_EQ(camera.fx, 260);
  EXPECT_EQ(camera.fy, 268);
  EXPECT_EQ(camera.PrincipalPoint(), cv::Point2d(166.5, 118.25));
  // Compared exactly: the coefficients pass through the calibration file and the truth as text and
  // must keep their digits.
  EXPECT_EQ(camera.distortion, (std::vector<double>{-0.3, 0.09, 0, 0, 0}));
  const render::FrameTruth markers = truth.at("frames").at(0).get<render::FrameTruth>();
  ASSERT_EQ(markers.markers.size(), 2u);
  for (const render::MarkerTruth& marker : markers.markers) {
    const std::array<cv::Point2d, 4> corners = render::ProjectCorners(camera, marker.pose);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(cv::norm(corners[k] - marker.corners[k]), 0, 1e-9);
  }
}

TEST(RenderTool, CalibrationOfAnotherSizeIsRefusedWithExitTwo) {
  const ScratchFolder out, files;
  WriteCalibrationFile(files / "calib.yml");
  // 640 x 480 has the same shape as 320 x 240, so even a size that differs only by a scale is
  // refused.
  const ToolRun run = RunTool(kTool, {"-o", (out.path() / "frames").string(), "--calibration",
                                      files / "calib.yml", "--width", "640", "--height", "480"});
  // The exact code is checked here, while the other refusals only ask for one that is not zero.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(LineCount(run.errors), 1) << run.errors;
  EXPECT_NE(run.errors.find("320 x 240"), std::string::npos) << run.errors;
  EXPECT_FALSE(std::filesystem::exists(out.path() / "frames"));
}

}  // namespace
}  // namespace pemko::test
