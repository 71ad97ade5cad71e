// pemko-detect as a user runs it: inputs, outputs, errors and exit codes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "detect/detect_cli_fixture.h"
#include "render/render.h"

namespace pemko::test {
namespace {

using nlohmann::json;

// Each bad input or output gets one line on stderr (after the notes on skipped files, if any),
// exit status 1, and leaves the folder as it was: no output, no temporary file.
struct BadRunCase {
  std::string name;
  // A function rather than a ready list, because the paths depend on a scratch folder that exists
  // once the test is running. Calling it also creates the input files the case needs.
  std::function<std::vector<std::string>(const DetectCliTest&, const ScratchFolder&)> args;
  // Text looked for somewhere in the last line of stderr, so a case can give just the part that
  // tells its error from others.
  std::string message;
  // Number of note lines expected ahead of the error line.
  std::size_t skipped = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the bytes of
// the struct.
void PrintTo(const BadRunCase& c, std::ostream* os) { *os << c.name; }

class BadRunTest : public DetectCliTest, public testing::WithParamInterface<BadRunCase> {};

// Takes a listing and the joined contents of the scratch folder before the run and compares both
// afterwards. The listing shows files added or removed, the contents show an input overwritten in
// place under its old name.
TEST_P(BadRunTest, OneLineExitOneNothingWritten) {
  const BadRunCase& c = GetParam();
  // Must come before the listing: building the arguments writes the inputs, which would otherwise
  // look like files left by the tool.
  const auto args = c.args(*this, work);
  const auto before = ListTree(work.path());
  std::string inputsBefore;
  for (const auto& file : before) inputsBefore += ReadWholeFile(work.path() / file);

  const ProcessResult result = Run(args);
  EXPECT_EQ(result.exitCode, 1);
  const auto lines = result.ErrLines();
  // Notes on skipped files come first, then the one error: FolderWithoutImages has skipped = 1 and
  // so expects 2 lines, the other cases expect 1. This is an assertion because back() below needs
  // a line to exist.
  ASSERT_EQ(lines.size(), c.skipped + 1) << result.err;
  // Searching backwards from position 0 can match at the very start and nowhere else, so 0 means
  // the line begins with the tool's name.
  EXPECT_EQ(lines.back().rfind("pemko-detect: ", 0), 0u) << result.err;
  EXPECT_NE(lines.back().find(c.message), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ListTree(work.path()), before);
  std::string inputsAfter;
  for (const auto& file : before) inputsAfter += ReadWholeFile(work.path() / file);
  // Catches an output written over an input, such as a.png in OutputIsTheInput, which the listing
  // alone would not show.
  EXPECT_EQ(inputsAfter, inputsBefore);
}

using Args = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRunTest,
    testing::ValuesIn(std::vector<BadRunCase>{
        {"MissingFile",
         [](const DetectCliTest&, const ScratchFolder& w) { return Args{w / "missing.png"}; },
         "missing.png': No such file or directory"},
        {"MissingSecondFile",
         [](const DetectCliTest& t, const ScratchFolder& w) {
           // The first input is good and the second is missing, so the run must fail without
           // leaving an out.jsonl for the good one.
           return Args{t.WriteImage("a.png"), w / "missing.png", "-o", w / "out.jsonl"};
         },
         "No such file or directory"},
        {"TextFile",
         [](const DetectCliTest&, const ScratchFolder& w) {
           return Args{w.WriteText("notes.txt", "not a picture\n")};
         },
         "not an image or video"},
        {"TextFileNamedLikeAVideo",
         [](const DetectCliTest&, const ScratchFolder& w) {
           // The name promises a video and the content is plain text, so the answer has to come
           // from the content.
           return Args{w.WriteText("clip.avi", "not a video\n")};
         },
         "not an image or video"},
        {"BrokenPng",
         [](const DetectCliTest&, const ScratchFolder& w) {
           // These bytes are the PNG signature followed by text where the first chunk belongs. The
           // file is recognised as an image and then fails to decode, hence another message than
           // for a text file.
           return Args{w.WriteText("broken.png", "\x89PNG\r\n\x1a\n and then nothing")};
         },
         "cannot decode image"},
        {"EmptyFolder",
         [](const DetectCliTest&, const ScratchFolder& w) {
           std::filesystem::create_directory(w / "empty");
           return Args{w / "empty"};
         },
         "folder holds no files"},
        {"FolderWithoutImages",
         [](const DetectCliTest&, const ScratchFolder& w) {
           std::filesystem::create_directory(w / "texts");
           w.WriteText("texts/a.txt", "a");
           // The text file gives the one skipped note, after which no frame is left. Neither the
           // output nor the overlay folder may appear, though both were asked for.
           return Args{w / "texts", "-o", w / "out.jsonl", "--overlay", w / "overlay"};
         },
         "no frame processed", 1},
        {"CameraThatDoesNotOpen",
         [](const DetectCliTest&, const ScratchFolder& w) {
           // A high device number, chosen so that no camera is expected to answer to it.
           return Args{"--camera", "97", "-o", w / "out.jsonl"};
         },
         "camera 97: cannot open"},
        {"OutputInMissingFolder",
         [](const DetectCliTest& t, const ScratchFolder& w) {
           return Args{t.WriteImage("a.png"), "-o", w / "missing/out.jsonl"};
         },
         "cannot write"},
        {"OutputIsAFolder",
         [](const DetectCliTest& t, const ScratchFolder& w) {
           return Args{t.WriteImage("a.png"), "-o", w.path().string()};
         },
         "is a folder"},
        {"OverlayIsAFile",
         [](const DetectCliTest& t, const ScratchFolder&) {
           // Arguments are evaluated in order inside the braces, and b.png exists as a regular
           // file by the time the tool is told to use it as a folder.
           return Args{t.WriteImage("a.png"), "--overlay", t.WriteImage("b.png")};
         },
         "not a folder"},
        {"OverlayVideoInMissingFolder",
         [](const DetectCliTest& t, const ScratchFolder& w) {
           return Args{t.WriteImage("a.png"), "--overlay-video", w / "missing/v.avi"};
         },
         "cannot write"},
        // Checked before the first frame: nothing is processed (stdout stays empty).
        {"OverlayVideoOfAnUnknownKind",
         [](const DetectCliTest& t, const ScratchFolder& w) {
           return Args{t.WriteImage("a.png"), "--overlay-video", w / "v.xyz"};
         },
         "v.xyz': a video name must end in .avi, .mp4, .m4v, .mov or .mkv"},
        {"OverlayVideoAtARateItsCodecRefuses",
         [](const DetectCliTest& t, const ScratchFolder& w) {
           // The extension is one the tool accepts, so the refusal comes from the frame rate and
           // must still leave no v.mp4 behind.
           return Args{t.WriteImage("a.png"), "--overlay-video", w / "v.mp4", "--fps", "999.99"};
         },
         "v.mp4: no video writer opens for it at 999.99 frames a second"},
        {"OverlayVideoToStandardOutput",
         [](const DetectCliTest& t, const ScratchFolder&) {
           return Args{t.WriteImage("a.png"), "--overlay-video", "-"};
         },
         "a video cannot go to standard output"},
        {"OutputInsideTheOverlayFolder",
         [](const DetectCliTest& t, const ScratchFolder& w) {
           std::filesystem::create_directory(w / "ov");
           // The folder is made beforehand and is empty, so what is refused is the place of the
           // output and not something already in the folder.
           return Args{t.WriteImage("a.png"), "--overlay", w / "ov", "-o", w / "ov/out.jsonl"};
         },
         "out.jsonl': output inside the overlay folder"},
        {"OutputIsTheInput",
         [](const DetectCliTest& t, const ScratchFolder&) {
           const std::string image = t.WriteImage("a.png");
           return Args{image, "-o", image};
         },
         "output is an input"},
        {"OutputIsAnImageOfAnInputFolder",
         [](const DetectCliTest& t, const ScratchFolder& w) {
           std::filesystem::create_directory(w / "in");
           t.WriteImage("in/a.png");
           // The extra dot makes this path differ as text from in/a.png while naming the same
           // file, so comparing strings would miss that it is an input.
           return Args{w / "in", "-o", w / "in/./a.png"};
         },
         "output is an input"},
        {"OverlayVideoIsTheInput",
         [](const DetectCliTest& t, const ScratchFolder&) {
           const std::string video = t.WriteVideo("v.avi", 3);
           return Args{video, "--overlay-video", video};
         },
         "output is an input"},
        {"OverlayWouldReplaceAnInput",
         [](const DetectCliTest& t, const ScratchFolder& w) {
           // Overlay images are named by a six-digit frame index and the input's name. Frame 0,
           // a.png, would be written as 000000_a.png, which is the second input in the same
           // folder.
           return Args{t.WriteImage("a.png"), t.WriteImage("000000_a.png"), "--overlay",
                       w.path().string()};
         },
         "overlay folder holds an input"},
        {"OverlayFolderIsTheInputFolder",
         [](const DetectCliTest& t, const ScratchFolder& w) {
           std::filesystem::create_directory(w / "in");
           t.WriteImage("in/a.png");
           // The overlay for in/a.png would be in/000000_a.png, which replaces nothing, yet the
           // folder is refused because it holds an input.
           return Args{w / "in", "--overlay", w / "in"};
         },
         "overlay folder holds an input"},
    }),
    [](const testing::TestParamInfo<BadRunCase>& info) { return info.param.name; });

struct UsageCase {
  std::string name;
  std::vector<std::string> args;
};

// Shows the case's name in failure messages instead of its raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageTest : public DetectCliTest, public testing::WithParamInterface<UsageCase> {};

// Status 2 is for a command line that is itself wrong, against 1 for inputs or outputs that fail.
// The a.png in the arguments is not created, so a 2 also shows that the options are judged before
// the file is looked for: a missing file would give 1.
TEST_P(UsageTest, BadCommandLineExitsWithTwo) {
  const ProcessResult result = Run(GetParam().args);
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_FALSE(result.err.empty());
  EXPECT_EQ(result.out, "");
}

// Covers no input at all, two kinds of input at once, a path name other than approx or segments,
// an option that does not exist, and values out of range, such as a far plane at 5 in front of a
// near plane at 10.
INSTANTIATE_TEST_SUITE_P(Cases, UsageTest,
                         testing::ValuesIn(std::vector<UsageCase>{
                             {"NoInput", {}},
                             {"InputsAndCamera", {"a.png", "--camera", "0"}},
                             {"UnknownPath", {"--path", "contours", "a.png"}},
                             {"UnknownOption", {"--colour", "a.png"}},
                             {"NegativeFov", {"--fov", "-1", "a.png"}},
                             {"FarBeforeNear", {"--znear", "10", "--zfar", "5", "a.png"}},
                         }),
                         [](const testing::TestParamInfo<UsageCase>& info) {
                           return info.param.name;
                         });

TEST_F(DetectCliTest, HelpExitsWithZeroAndDocumentsTheExitStatus) {
  // Help goes to stdout and succeeds without an input, unlike the NoInput case above.
  const ProcessResult result = Run({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("Exit status"), std::string::npos);
}

// One image gives two lines, the header and then its frame. No option is passed, so the header
// values checked here are the tool's defaults, and changing a default means changing them here.
TEST_F(DetectCliTest, JsonLinesHaveTheirFields) {
  const ProcessResult result = Run({WriteImage("a.png")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto lines = JsonLines(result.out);
  ASSERT_EQ(lines.size(), 2u);
  const json& header = lines[0];
  EXPECT_EQ(header["type"], "header");
  EXPECT_EQ(header["tool"], "pemko-detect");
  EXPECT_EQ(header["path"], "approx");
  EXPECT_EQ(header["fov"], 0.86);
  EXPECT_EQ(header["min_quad_area"], 400);
  EXPECT_EQ(header["min_quad_edge_length"], 10);
  const json& frame = lines[1];
  EXPECT_EQ(frame["type"], "frame");
  EXPECT_EQ(frame["index"], 0);
  EXPECT_EQ(frame["file"], work / "a.png");
  EXPECT_EQ(frame["width"], 64);
  EXPECT_EQ(frame["height"], 48);
  // A still image is not tracked unless --track is given, and a first frame has nothing before it
  // to track from.
  EXPECT_EQ(frame["tracked"], false);
  EXPECT_TRUE(frame["ms"].is_number());
  ASSERT_TRUE(frame["projection"].is_array());
  // The 16 numbers of a 4 x 4 matrix in one flat array.
  EXPECT_EQ(frame["projection"].size(), 16u);
  EXPECT_TRUE(frame["markers"].is_array());
  // The summary on stderr names the frames and the time.
  EXPECT_NE(result.err.find("1 frame"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("ms per frame"), std::string::npos) << result.err;
}

TEST_F(DetectCliTest, ProjectionComesWithEachNewFrameSize) {
  const ProcessResult result = Run({WriteImage("a.png", {64, 48}), WriteImage("b.png", {80, 60}),
                                    WriteImage("c.png", {80, 60}), WriteImage("d.png", {64, 48})});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto lines = JsonLines(result.out);
  ASSERT_EQ(lines.size(), 5u);
  // The projection is written when the size differs from the frame just before: 64 x 48 is the
  // first, 80 x 60 is new, the second 80 x 60 repeats it, and the return to 64 x 48 counts as new
  // although frame 0 had that size. A reader must therefore keep the latest one.
  const bool expected[] = {true, true, false, true};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(lines[i + 1].contains("projection"), expected[i]);
    EXPECT_EQ(lines[i + 1]["index"], i);
  }
  EXPECT_EQ(lines[2]["width"], 80);
}

struct TrackingCase {
  std::string name;
  bool video;
  std::vector<std::string> flags;
  // Its length is also the number of frames expected, so it must match the three images or the
  // three-frame video the test writes.
  std::vector<bool> tracked;  // per frame
  std::string header;         // the header's "track"
};

void PrintTo(const TrackingCase& c, std::ostream* os) { *os << c.name; }

class TrackingTest : public DetectCliTest, public testing::WithParamInterface<TrackingCase> {};

// Runs three frames as images or as one video and compares the tracked flag of each. Frame 0 is
// expected untracked in all four cases, since there is no earlier frame to carry markers from.
TEST_P(TrackingTest, DefaultsToVideosOnlyAndFollowsTheFlags) {
  const TrackingCase& c = GetParam();
  Args args = c.flags;
  if (c.video) {
    args.push_back(WriteVideo("v.avi", 3));
  } else {
    for (const char* name : {"a.png", "b.png", "c.png"}) args.push_back(WriteImage(name));
  }
  const ProcessResult result = Run(args);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto lines = JsonLines(result.out);
  ASSERT_EQ(lines.size(), c.tracked.size() + 1);
  EXPECT_EQ(lines[0]["track"], c.header);
  for (std::size_t i = 0; i < c.tracked.size(); ++i) {
    EXPECT_EQ(lines[i + 1]["tracked"], c.tracked[i]) << "frame " << i;
  }
}

// The two kinds of input, each by default and with the flag that reverses its default. The header
// reports the setting and not what happened, so both default cases share one text.
INSTANTIATE_TEST_SUITE_P(Cases, TrackingTest,
                         testing::ValuesIn(std::vector<TrackingCase>{
                             {"ImagesByDefault", false, {}, {false, false, false}, "videos and cameras"},
                             {"ImagesWithTrack", false, {"--track"}, {false, true, true}, "on"},
                             {"VideoByDefault", true, {}, {false, true, true}, "videos and cameras"},
                             {"VideoWithNoTrack", true, {"--no-track"}, {false, false, false}, "off"},
                         }),
                         [](const testing::TestParamInfo<TrackingCase>& info) {
                           return info.param.name;
                         });

TEST_F(DetectCliTest, VideoFramesCarryTheirPosition) {
  const std::string video = WriteVideo("v.avi", 4);
  // The video has 4 frames and the limit is 3, so the output is the header plus 3 lines, with
  // positions 0, 1 and 2.
  const ProcessResult result = Run({video, "--max-frames", "3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto lines = JsonLines(result.out);
  ASSERT_EQ(lines.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i + 1]["file"], video);
    EXPECT_EQ(lines[i + 1]["position"], i);
  }
}

// Of four files in the folder two are good, and the run succeeds with status 0. The two bad ones
// differ in kind: b.png looks like an image and does not decode, notes.txt is no image at all, and
// each gets its own reason.
TEST_F(DetectCliTest, BadFileInAFolderIsReportedAndSkipped) {
  std::filesystem::create_directory(work / "in");
  WriteImage("in/a.png");
  work.WriteText("in/b.png", "\x89PNG\r\n\x1a\n and then nothing");
  work.WriteText("in/notes.txt", "hello");
  WriteImage("in/c.jpg");
  const ProcessResult result = Run({work / "in"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The slash binds tighter than the plus, so the path is joined first and then put between the
  // quotes.
  EXPECT_NE(result.err.find("skipped '" + work / "in/b.png" + "': cannot decode image"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("skipped '" + work / "in/notes.txt" + "': not an image"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("2 files skipped"), std::string::npos) << result.err;
  const auto lines = JsonLines(result.out);
  ASSERT_EQ(lines.size(), 3u);
  // The good files keep their name order, a.png before c.jpg, with no frame line for the skipped
  // b.png between them.
  EXPECT_EQ(lines[1]["file"], work / "in/a.png");
  EXPECT_EQ(lines[2]["file"], work / "in/c.jpg");
}

// A JPEG cut short decodes with a grey bottom: the frame is used, said to be truncated on stderr,
// in its JSON line and in the summary, and the run still succeeds.
TEST_F(DetectCliTest, TruncatedJpegIsProcessedWithAWarning) {
  std::filesystem::create_directory(work / "in");
  std::vector<uchar> jpeg;
  cv::imencode(".jpg", Picture({320, 240}, 3), jpeg);
  // Keeps the first six tenths of the bytes: 10000 bytes would be cut to 6000. The header
  // survives, so the decoder still learns the full size.
  const std::string cut =
      work.WriteText("in/a.jpg", std::string(jpeg.begin(), jpeg.begin() + jpeg.size() * 6 / 10));
  const std::string whole = work.WriteText("in/b.jpg", std::string(jpeg.begin(), jpeg.end()));
  const ProcessResult result = Run({work / "in"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto errors = result.ErrLines();
  // One warning for the cut file and one summary line; the whole file adds nothing.
  ASSERT_EQ(errors.size(), 2u) << result.err;
  EXPECT_EQ(errors[0],
            "pemko-detect: warning: '" + cut + "': truncated JPEG, its missing part is grey");
  EXPECT_NE(errors[1].find("2 frames (1 of a truncated JPEG)"), std::string::npos) << errors[1];
  const auto lines = JsonLines(result.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1]["truncated"], true);
  // The frame keeps its full height of 240 rows, with the missing part filled in and not cropped.
  EXPECT_EQ(lines[1]["height"], 240);
  // The field is left out of a whole frame, so readers must test for its presence and not expect
  // false.
  EXPECT_FALSE(lines[2].contains("truncated"));
}

TEST_F(DetectCliTest, OutputsAppearWholeWithNothingElseBesideThem) {
  const std::string a = WriteImage("a.png");
  const std::string b = WriteImage("b.png", {80, 60});
  // The quiet run to stdout is the reference: its frame lines are compared below with those
  // written to a file. The flag also has to silence the summary, so stderr is empty.
  const ProcessResult onStdout = Run({a, b, "-q"});
  ASSERT_EQ(onStdout.exitCode, 0) << onStdout.err;
  EXPECT_EQ(onStdout.err, "");

  // Neither overlay nor overlay/new exists yet, so the tool has to create both levels. The dot in
  // the output path must not keep the file from landing at its plain place.
  const ProcessResult result = Run({a, b, "-o", work / "./out.jsonl", "--overlay",
                                    work / "overlay/new", "--overlay-video", work / "v.avi"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  // The complete listing is compared, so a leftover temporary file would fail the test. The tool
  // also leaves a .pemko-output file of its own in the overlay folder.
  EXPECT_EQ(ListTree(work.path()),
            (std::vector<std::string>{"a.png", "b.png", "out.jsonl", "overlay", "overlay/new",
                                      "overlay/new/.pemko-output", "overlay/new/000000_a.png",
                                      "overlay/new/000001_b.png", "v.avi"}));
  const auto lines = JsonLines(ReadWholeFile(work / "out.jsonl"));
  const auto expected = JsonLines(onStdout.out);
  ASSERT_EQ(lines.size(), expected.size());
  // Starts at 1 to pass over the header. Just the file and the markers are compared, because the
  // time in ms differs from run to run.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["file"], expected[i]["file"]);
    EXPECT_EQ(lines[i]["markers"], expected[i]["markers"]);
  }
  // The annotated frames are the frames (nothing to draw on them here).
  EXPECT_EQ(cv::norm(cv::imread(work / "overlay/new/000001_b.png"), cv::imread(b), cv::NORM_INF),
            0.0);
  cv::VideoCapture video(work / "v.avi");
  // Both frames are in the video although their sizes differ, 64 x 48 and 80 x 60; the video takes
  // the width of the first.
  EXPECT_EQ(video.get(cv::CAP_PROP_FRAME_COUNT), 2);
  EXPECT_EQ(video.get(cv::CAP_PROP_FRAME_WIDTH), 64);
}

// HighGUI would abort the run on a display it cannot reach; the tool asks the server first.
class ShowTest : public DetectCliTest, public testing::WithParamInterface<std::string> {};

TEST_P(ShowTest, WithoutAReachableDisplayTheWindowIsSkippedWithANote) {
  std::vector<std::string> environment{"WAYLAND_DISPLAY"};
  // An empty parameter passes the bare name, which is the case called Unset; the others pass a
  // value for a display with no server behind it.
  environment.push_back(GetParam().empty() ? "DISPLAY" : "DISPLAY=" + GetParam());
  const ProcessResult result =
      Run({WriteImage("a.png"), "--show", "-o", work / "out.jsonl"}, environment);
  // A window that cannot be shown does not fail the run: the output still holds the header and the
  // frame.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("--show: no display"), std::string::npos) << result.err;
  EXPECT_EQ(JsonLines(ReadWholeFile(work / "out.jsonl")).size(), 2u);
}

// The parameters hold colons and dots, which GoogleTest does not accept in test names, so the
// names are picked here. A leading colon means a display on this machine, a host before it means
// one reached over TCP.
INSTANTIATE_TEST_SUITE_P(Displays, ShowTest, testing::Values("", ":97", "127.0.0.1:97"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           if (info.param.empty()) return std::string("Unset");
                           return info.param[0] == ':' ? std::string("LocalServerMissing")
                                                       : std::string("TcpServerMissing");
                         });

// Rendered frames: exact truth to hold the output against.
void WriteLosslessVideo(const std::string& file, const std::vector<cv::Mat>& frames) {
  // FFV1 is a lossless codec, so compression does not move the corners. The size comes from the
  // first frame: the list must not be empty, and the frames must share that size.
  cv::VideoWriter writer(file, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('F', 'F', 'V', '1'), 10,
                         frames.front().size());
  for (const cv::Mat& frame : frames) writer.write(frame);
}

// Draws the scene over a background with default settings in the camera's size. The image and the
// truth come back in one frame, so they belong together.
render::Frame RenderScene(const render::Camera& camera, const render::Scene& scene) {
  return render::RenderFrame(camera, render::MakeBackground(camera.Size(), {}), scene);
}

// Every marker of the truth is in the output with its id and its corners, in order, within a
// pixel; nothing else is.
void ExpectMarkersOfTruth(const json& frame, const render::FrameTruth& truth) {
  // Equal counts, together with finding each id of the truth below, leave no room for an extra
  // marker as long as the ids in a scene differ. A failed assertion here returns from this
  // function alone; the calling test goes on.
  ASSERT_EQ(frame["markers"].size(), truth.markers.size()) << frame.dump();
  for (const render::MarkerTruth& marker : truth.markers) {
    SCOPED_TRACE("id " + std::to_string(marker.id));
    // Looked up by id, so the order of the markers in the output does not matter.
    const auto found = std::find_if(frame["markers"].begin(), frame["markers"].end(),
                                    [&](const json& m) { return m["id"] == marker.id; });
    ASSERT_NE(found, frame["markers"].end());
    for (int k = 0; k < 4; ++k) {
      const json& corner = (*found)["corners"][static_cast<std::size_t>(k)];
      // Corner k is held against corner k, so a marker read a quarter turn off fails by about the
      // length of a side, far more than the pixel allowed.
      EXPECT_NEAR(corner[0].get<double>(), marker.corners[static_cast<std::size_t>(k)].x, 1.0)
          << "corner " << k;
      EXPECT_NEAR(corner[1].get<double>(), marker.corners[static_cast<std::size_t>(k)].y, 1.0)
          << "corner " << k;
    }
    EXPECT_EQ((*found)["rvec"].size(), 3u);
    EXPECT_EQ((*found)["tvec"].size(), 3u);
    EXPECT_EQ((*found)["modelview"].size(), 16u);
    // The last element of a 4 x 4 rigid transform is 1 whether it is stored by rows or by columns.
    EXPECT_EQ((*found)["modelview"][15], 1.0);
  }
}

class RenderedFramesTest : public DetectCliTest, public testing::WithParamInterface<std::string> {};

// Renders four scenes into a folder, runs the tool on that folder and holds frame k of the output
// against truth k.
TEST_P(RenderedFramesTest, OutputHasTheRenderedIdsAndCorners) {
  const render::Camera camera{640, 480, 0.86};
  render::PoseBounds bounds;
  bounds.minSide = 90;
  bounds.maxSide = 150;
  bounds.minTilt = 10;
  bounds.maxTilt = 35;
  std::filesystem::create_directory(work / "frames");
  std::vector<render::FrameTruth> truths;
  for (int k = 0; k < 4; ++k) {
    // A fixed seed for each frame, 100 to 103, so that a failure can be repeated.
    render::Random random(static_cast<std::uint32_t>(100 + k));
    // Two different ids a frame: 0 and 3, 1 and 4, 2 and 5, 3 and 6. The result may be empty when
    // no scene is made, so it is checked before it is used.
    const auto scene = render::RandomScene(camera, {k, (k + 3) % 8}, bounds, random);
    ASSERT_TRUE(scene.has_value());
    const render::Frame frame = RenderScene(camera, *scene);
    cv::imwrite(work / ("frames/frame" + std::to_string(k) + ".png"), frame.image);
    truths.push_back(frame.truth);
  }
  const ProcessResult result = Run({work / "frames", "--path", GetParam()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto lines = JsonLines(result.out);
  ASSERT_EQ(lines.size(), truths.size() + 1);
  for (std::size_t k = 0; k < truths.size(); ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    // The truths are matched by position, so the folder must be read in name order. Single-digit
    // names keep that order the same as the numbers; from frame10 on, sorting as text would break
    // it.
    EXPECT_EQ(lines[k + 1]["file"], work / ("frames/frame" + std::to_string(k) + ".png"));
    ExpectMarkersOfTruth(lines[k + 1], truths[k]);
  }
}

// Both detection paths have to meet the same truth within the same pixel.
INSTANTIATE_TEST_SUITE_P(Paths, RenderedFramesTest, testing::Values("approx", "segments"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

TEST_F(DetectCliTest, VideoMarkersAreTrackedFromFrameToFrame) {
  const render::Camera camera{640, 480, 0.86};
  render::SequenceOptions sequence;
  sequence.frames = 8;
  sequence.minSide = 100;
  sequence.maxSide = 140;
  const auto scenes = render::MakeSequence(camera, {2, 5}, sequence);
  ASSERT_EQ(scenes.size(), 8u);
  std::vector<cv::Mat> images;
  std::vector<render::FrameTruth> truths;
  for (const render::Scene& scene : scenes) {
    const render::Frame frame = RenderScene(camera, scene);
    images.push_back(frame.image);
    truths.push_back(frame.truth);
  }
  const std::string video = work / "sequence.avi";
  WriteLosslessVideo(video, images);

  const ProcessResult result = Run({video});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto lines = JsonLines(result.out);
  ASSERT_EQ(lines.size(), scenes.size() + 1);
  // Counts markers over the whole video whose state is not 0, meaning they were carried over and
  // not newly found.
  int carried = 0;
  for (std::size_t k = 0; k < scenes.size(); ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    const json& frame = lines[k + 1];
    EXPECT_EQ(frame["tracked"], k > 0);
    std::vector<int> ids;
    for (const json& marker : frame["markers"]) {
      ids.push_back(marker["id"]);
      if (marker["state"] != 0) ++carried;
      // Nothing comes before frame 0, so its markers cannot have been carried over.
      if (k == 0) {
        EXPECT_EQ(marker["state"], 0);
      }
    }
    // Sorted so that the comparison depends on which ids are present and not on their order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{2, 5}));
  }
  // One carried marker is enough: the tool may find a marker afresh in some frames, but tracking
  // must have worked somewhere.
  EXPECT_GT(carried, 0);
  // The summary counts the frames in which each id was seen; both markers are in all 8.
  EXPECT_NE(result.err.find("id 2 x8, id 5 x8"), std::string::npos) << result.err;
}

TEST_F(DetectCliTest, OverlayDrawsTheMarkers) {
  const render::Camera camera{640, 480, 0.86};
  render::Scene scene;
  // One marker laid out at (320, 240), the middle of the 640 x 480 image.
  scene.markers.push_back(
      {1, render::MakePose(camera, render::PoseLayout{{320, 240}, 160, 25}), {}});
  const std::string image = work / "marker.png";
  cv::imwrite(image, RenderScene(camera, scene).image);
  const ProcessResult result = Run({image, "--overlay", work / "overlay", "-q"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const cv::Mat overlay = cv::imread(work / "overlay/000000_marker.png");
  // imread gives an empty image when the file is missing or unreadable, so this stops the test
  // before the comparison.
  ASSERT_FALSE(overlay.empty());
  // Both files are PNG, which keeps pixels exactly, so a difference comes from what was drawn and
  // not from saving.
  EXPECT_GT(cv::norm(overlay, cv::imread(image), cv::NORM_L1), 0.0);
  EXPECT_EQ(JsonLines(result.out)[1]["markers"].size(), 1u);
}

}  // namespace
}  // namespace pemko::test

namespace pemko::test {
namespace {

// A calibration file in the layout of OpenCV's calibration sample.
void WriteCalibration(const std::string& path, const render::Camera& camera) {
  // The file is completed when this object is destroyed at the end of the function, so the tool
  // can read it once the call returns.
  cv::FileStorage file(path, cv::FileStorage::WRITE);
  file << "image_width" << camera.width << "image_height" << camera.height;
  // The matrix is given by rows: fx, 0, cx, then 0, fy, cy, then 0, 0, 1.
  file << "camera_matrix"
       << cv::Mat(cv::Matx33d(camera.fx, 0, camera.cx, 0, camera.fy, camera.cy, 0, 0, 1));
  // The coefficients keep the order OpenCV uses: k1, k2, p1, p2, k3.
  file << "distortion_coefficients" << cv::Mat(camera.distortion, true);
}

// The focal lengths differ and the centre is off the middle, 331.5 and 236.25 against 320 and 240,
// so mixing up the axes or ignoring the file would shift the poses. The negative first coefficient
// gives the barrel shape.
render::Camera CalibratedCamera() {
  render::Camera camera{640, 480};
  camera.fx = 520;
  camera.fy = 535;
  camera.cx = 331.5;
  camera.cy = 236.25;
  camera.distortion = {-0.3, 0.09, 0.0005, -0.0004, 0};
  return camera;
}

// Frames rendered through a barrel-distorted camera, found through its calibration file with
// refined corners, translations in metres beside the model units.
TEST_F(DetectCliTest, CalibrationAndMarkerLengthGiveMetresThroughTheLens) {
  const render::Camera camera = CalibratedCamera();
  WriteCalibration(work / "calib.yml", camera);
  render::Scene scene;
  // The two markers sit away from the image centre on opposite sides, where the lens bends the
  // picture more than in the middle.
  scene.markers.push_back({3, render::MakePose(camera, {{200, 170}, 110, 20, 10, 15}), {}});
  scene.markers.push_back({5, render::MakePose(camera, {{470, 330}, 100, 5, -25, -40}), {}});
  const render::Frame frame = RenderScene(camera, scene);
  cv::imwrite(work / "frame.png", frame.image);
  const ProcessResult result = Run({work / "frame.png", "--calibration", work / "calib.yml",
                                    "--marker-length", "0.08", "--refine-corners"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto lines = JsonLines(result.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["calibration"], work / "calib.yml");
  EXPECT_EQ(lines[0]["marker_length"], 0.08);
  ASSERT_EQ(lines[1]["markers"].size(), 2u);
  for (const json& marker : lines[1]["markers"]) {
    // The truth is indexed in the order the scene was filled, with id 3 first and id 5 second.
    const render::MarkerTruth& truth = frame.truth.markers[marker["id"] == 3 ? 0 : 1];
    for (int k = 0; k < 3; ++k) {
      // The rendered marker is 5 model units wide and is declared to be 0.08 m, so one unit is
      // 0.016 m. A marker 50 units away comes out at 0.8 m.
      const double metres = truth.pose.tvec[k] * 0.08 / 5;
      // The tolerance is 0.2 percent of the marker's distance and is the same for x, y and z: at
      // 0.8 m it is 1.6 mm.
      EXPECT_NEAR(marker["tvec_m"][static_cast<std::size_t>(k)].get<double>(), metres,
                  0.002 * cv::norm(truth.pose.tvec) * 0.08 / 5);
    }
  }
}

struct CalibrationRefusal {
  std::string name;
  std::string file;  // written as it stands; empty: the good calibration
  // Size of the image given to the tool; the good calibration is for 640 x 480.
  cv::Size frame;
  std::string message;
};

void PrintTo(const CalibrationRefusal& c, std::ostream* os) { *os << c.name; }

class CalibrationRefusalTest : public DetectCliTest,
                               public testing::WithParamInterface<CalibrationRefusal> {};

// Writes the case's calibration and a plain image, then expects the status of a bad command line,
// 2, and no output file.
TEST_P(CalibrationRefusalTest, OneLineAndExitTwo) {
  const CalibrationRefusal& c = GetParam();
  if (c.file.empty()) {
    WriteCalibration(work / "calib.yml", CalibratedCamera());
  } else {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the tool starts.
    std::ofstream(work / "calib.yml") << c.file;
  }
  // A flat grey picture is enough, because the size is all that matters to these cases.
  cv::imwrite(work / "frame.png", cv::Mat(c.frame, CV_8UC3, cv::Scalar::all(128)));
  const ProcessResult result = Run({work / "frame.png", "--calibration", work / "calib.yml",
                                    "-o", work / "out.jsonl"});
  EXPECT_EQ(result.exitCode, 2);
  // Counts line ends, so a message of two lines, or one without its line end, fails.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(work / "out.jsonl"));
}

// The first case pairs a good calibration with an 800 x 600 frame, and the message must name the
// calibrated size. The second is valid YAML without the matrices, the third is not in a
// calibration format at all, and their messages must differ.
INSTANTIATE_TEST_SUITE_P(
    Files, CalibrationRefusalTest,
    testing::Values(CalibrationRefusal{"OtherFrameSize", "", {800, 600}, "640 x 480"},
                    CalibrationRefusal{"NoMatrices", "%YAML:1.0\n---\nflags: 0\n", {640, 480},
                                       "no camera_matrix"},
                    CalibrationRefusal{"NotACalibration", "<<garbage>>", {640, 480},
                                       "not a calibration file"}),
    [](const testing::TestParamInfo<CalibrationRefusal>& info) { return info.param.name; });

}  // namespace
}  // namespace pemko::test
