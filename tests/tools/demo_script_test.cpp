// scripts/demo and its output folder: what it refuses to replace (checked before anything is
// built), and that it replaces its own earlier output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "support/tool_process.h"

namespace pemko::test {
namespace {

namespace fs = std::filesystem;

const std::string kScript = PEMKO_DEMO_SCRIPT;

ProcessResult RunDemo(const ScratchFolder& logs, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {}) {
  std::vector<std::string> all{kScript};
  all.insert(all.end(), args.begin(), args.end());
  return RunProcess("/bin/bash", all, logs.path(), environment);
}

// Runs the check from inside `folder`, as `bash scripts/demo .` from a checkout does.
ProcessResult RunDemoIn(const ScratchFolder& logs, const fs::path& folder,
                        const std::string& target) {
  return RunProcess("/bin/bash",
                    {"-c", "cd \"$1\" && bash \"$2\" --check-only \"$3\"", "demo", folder.string(),
                     kScript, target},
                    logs.path());
}

struct RefusedCase {
  std::string name;
  // Prepares the scratch folder; returns the output folder to give, and whether to run from
  // inside the scratch folder with that argument.
  std::function<std::string(const ScratchFolder&)> prepare;
  bool fromInside;
  std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class DemoRefusesTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(DemoRefusesTest, OneLineBeforeBuildingAndNothingChanged) {
  const RefusedCase& c = GetParam();
  const ScratchFolder work;
  const ScratchFolder logs;
  const std::string target = c.prepare(work);
  const std::vector<std::string> before = ListTree(work.path());
  const ProcessResult result =
      c.fromInside ? RunDemoIn(logs, work.path(), target) : RunDemo(logs, {"--check-only", target});
  EXPECT_EQ(result.exitCode, 1);
  const auto lines = result.ErrLines();
  ASSERT_EQ(lines.size(), 1u) << result.err;
  EXPECT_EQ(lines[0].rfind("scripts/demo: ", 0), 0u) << result.err;
  EXPECT_NE(lines[0].find(c.message), std::string::npos) << result.err;
  EXPECT_EQ(ListTree(work.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DemoRefusesTest,
    testing::ValuesIn(std::vector<RefusedCase>{
        {"FolderWithAUsersFile",
         [](const ScratchFolder& w) {
           fs::create_directory(w / "mystuff");
           w.WriteText("mystuff/thesis.txt", "x");
           return w / "mystuff";
         },
         false, "is not empty and not an earlier output of this demo"},
        {"CheckoutAsDot",
         [](const ScratchFolder& w) {
           fs::create_directories(w / ".git/objects");
           w.WriteText(".git/HEAD", "ref: refs/heads/main\n");
           fs::create_directory(w / "scripts");
           w.WriteText("scripts/demo", "#!/usr/bin/env bash\n");
           return std::string(".");
         },
         true, ". is not empty"},
        {"EmptyCurrentFolderAsDot", [](const ScratchFolder&) { return std::string("."); }, true,
         ". is the current folder or holds it"},
        {"HiddenFileOnly",
         [](const ScratchFolder& w) {
           fs::create_directory(w / "dots");
           w.WriteText("dots/.profile", "x");
           return w / "dots";
         },
         false, "is not empty"},
        {"StampCopiedIntoAUsersFolder",
         [](const ScratchFolder& w) {
           fs::create_directory(w / "forged");
           w.WriteText("forged/.pemko-demo",
                       "pemko demo output, made by scripts/demo; replaced by its next run\n");
           w.WriteText("forged/thesis.txt", "x");
           return w / "forged";
         },
         false, "not an earlier output"},
        {"AFile", [](const ScratchFolder& w) { return w.WriteText("notes.txt", "x"); }, false,
         "exists and is not a folder"},
        {"BelowAFile",
         [](const ScratchFolder& w) { return w.WriteText("notes.txt", "x") + "/demo"; }, false,
         "is not a folder"},
        {"UnwritablePlace",
         [](const ScratchFolder& w) {
           // Root may write into any folder of its own; a pseudo file system refuses it too.
           if (geteuid() == 0) return std::string("/sys/pemko-demo-test/out");
           fs::create_directory(w / "locked");
           fs::permissions(w / "locked", fs::perms::owner_read | fs::perms::owner_exec);
           return w / "locked/out";
         },
         false, "cannot write"},
    }),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

struct AcceptedCase {
  std::string name;
  std::function<std::string(const ScratchFolder&)> prepare;
};

void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.name; }

class DemoAcceptsTest : public testing::TestWithParam<AcceptedCase> {};

// The check alone leaves nothing behind: no staging folder, no parent made for it.
TEST_P(DemoAcceptsTest, CheckPassesAndLeavesNothing) {
  const ScratchFolder work;
  const ScratchFolder logs;
  const std::string target = GetParam().prepare(work);
  const std::vector<std::string> before = ListTree(work.path());
  const ProcessResult result = RunDemo(logs, {"--check-only", target});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ListTree(work.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DemoAcceptsTest,
    testing::ValuesIn(std::vector<AcceptedCase>{
        {"NewFolder", [](const ScratchFolder& w) { return w / "demo"; }},
        {"NewFolderWithMissingParents", [](const ScratchFolder& w) { return w / "a/b/demo"; }},
        {"EmptyFolder",
         [](const ScratchFolder& w) {
           fs::create_directory(w / "empty");
           return w / "empty";
         }},
    }),
    [](const testing::TestParamInfo<AcceptedCase>& info) { return info.param.name; });

// The whole demo, with the tools of this build: its output is replaced by the next run, but no
// longer once a user has put a file into it.
TEST(DemoScript, ReplacesItsOwnOutputOnlyWhileNothingWasAdded) {
  const ScratchFolder work;
  const ScratchFolder logs;
  const std::vector<std::string> environment{"PEMKO_DEMO_BUILD=" PEMKO_DEMO_BUILD_DIR};
  const std::string out = work / "demo";
  const ProcessResult first = RunDemo(logs, {out}, environment);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::vector<std::string> made = ListTree(out);
  for (const char* expected : {".pemko-demo", "detections.jsonl", "frames/truth.json",
                               "overlay/000059_frame-0059.png", "summary.txt"}) {
    EXPECT_NE(std::find(made.begin(), made.end(), expected), made.end()) << expected;
  }
  work.WriteText("demo/summary.txt", "stale\n");  // changed, not added: still the demo's file

  const ProcessResult second = RunDemo(logs, {out}, environment);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(ListTree(out), made);
  EXPECT_EQ(ReadWholeFile(out + "/summary.txt").rfind("pemko-detect: 60 frames", 0), 0u);
  EXPECT_EQ(ListTree(work.path()).size(), made.size() + 1);  // nothing beside the output

  work.WriteText("demo/frames/notes.txt", "mine\n");
  const ProcessResult third = RunDemo(logs, {"--check-only", out});
  EXPECT_EQ(third.exitCode, 1);
  EXPECT_NE(third.err.find("not an earlier output of this demo"), std::string::npos) << third.err;
  EXPECT_EQ(ReadWholeFile(out + "/frames/notes.txt"), "mine\n");
}

// A folder that is already there, a user's empty one and then the demo's output in it, is filled
// in place: the same folder (inode, permissions) before and after each run.
TEST(DemoScript, FillsAFolderThatIsThereInPlace) {
  const ScratchFolder work;
  const ScratchFolder logs;
  const std::vector<std::string> environment{"PEMKO_DEMO_BUILD=" PEMKO_DEMO_BUILD_DIR};
  const std::string out = work / "mine";
  fs::create_directory(out);
  fs::permissions(out, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  struct stat before {};
  ASSERT_EQ(stat(out.c_str(), &before), 0);
  for (int run = 0; run < 2; ++run) {
    const ProcessResult result = RunDemo(logs, {out}, environment);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    struct stat after {};
    ASSERT_EQ(stat(out.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "run " << run;
    EXPECT_EQ(after.st_mode, before.st_mode) << "run " << run;
    EXPECT_TRUE(fs::exists(out + "/detections.jsonl"));
    EXPECT_EQ(ListTree(work.path()).size(), ListTree(out).size() + 1);  // nothing beside it
  }
}

}  // namespace
}  // namespace pemko::test
