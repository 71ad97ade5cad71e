// Running a built tool from a test: its exit code, its stderr, and what it left in a folder.
#ifndef PEMKO_TESTS_TOOLS_TOOL_RUNNER_H
#define PEMKO_TESTS_TOOLS_TOOL_RUNNER_H

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "support/tool_process.h"

namespace pemko::test {

// Every entry of a directory (hidden ones too), by name; empty when it does not exist.
inline std::set<std::string> Entries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  std::error_code code;
  for (const auto& entry : std::filesystem::directory_iterator(dir, code)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

struct ToolRun {
  int exitCode;
  std::string errors;  // what the tool wrote on stderr
};

inline ToolRun RunTool(const std::string& executable, const std::vector<std::string>& arguments) {
  const ScratchFolder logs;
  const ProcessResult result = RunProcess(executable, arguments, logs.path());
  return {result.exitCode, result.err};
}

inline int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

}  // namespace pemko::test

#endif  // PEMKO_TESTS_TOOLS_TOOL_RUNNER_H
