// Running a built tool from a test: its exit code, its stderr, and a scratch directory.
#ifndef PEMKO_TESTS_TOOLS_TOOL_RUNNER_H
#define PEMKO_TESTS_TOOLS_TOOL_RUNNER_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace pemko::test {

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pemko-tool-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Every entry of a directory (hidden ones too), by name; empty when it does not exist.
inline std::set<std::string> Entries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  std::error_code code;
  for (const auto& entry : std::filesystem::directory_iterator(dir, code)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ToolRun {
  int exitCode;
  std::string errors;  // what the tool wrote on stderr
};

inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline ToolRun RunTool(const std::string& executable, const std::vector<std::string>& arguments) {
  const ScratchDirectory scratch;
  const std::filesystem::path errors = scratch / "stderr";
  std::string command = Quoted(executable);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  command += " >/dev/null 2>" + Quoted(errors.string());
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(errors)};
}

inline int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

}  // namespace pemko::test

#endif  // PEMKO_TESTS_TOOLS_TOOL_RUNNER_H
