// Runs a built command-line tool in a child process and collects its exit status, stdout and
// stderr.
#ifndef PEMKO_TESTS_SUPPORT_TOOL_PROCESS_H
#define PEMKO_TESTS_SUPPORT_TOOL_PROCESS_H

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace pemko::test {

struct ProcessResult {
  int exitCode = -1;  // -1 when the tool did not exit normally
  std::string out;
  std::string err;

  std::vector<std::string> ErrLines() const {
    std::vector<std::string> lines;
    std::istringstream stream(err);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
  }
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A tool started in a child process, not yet waited for.
struct StartedProcess {
  pid_t pid = -1;  // -1 when it could not be started
  std::filesystem::path outPath;
  std::filesystem::path errPath;
};

// The tool's stdout and stderr pass through two files in `logs`, or both go to `terminal` when
// one is given. `environment` changes the child's environment: "NAME=value" sets a variable,
// "NAME" removes it.
inline StartedProcess StartProcess(const std::string& tool, const std::vector<std::string>& args,
                                   const std::filesystem::path& logs,
                                   const std::vector<std::string>& environment = {},
                                   const std::string& terminal = {}) {
  StartedProcess started{-1, logs / "tool-stdout", logs / "tool-stderr"};
  if (!terminal.empty()) started.outPath = started.errPath = terminal;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, started.outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, started.errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  std::vector<std::string> argStrings{tool};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    const bool changed = std::any_of(
        environment.begin(), environment.end(),
        [&](const std::string& change) { return change.substr(0, change.find('=')) == name; });
    if (!changed) envStrings.push_back(entry);
  }
  for (const std::string& change : environment) {
    if (change.find('=') != std::string::npos) envStrings.push_back(change);
  }
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) started.pid = pid;
  return started;
}

// Waits for the tool to end and collects what it wrote.
inline ProcessResult WaitProcess(const StartedProcess& started, const std::string& tool) {
  ProcessResult result;
  if (started.pid < 0) {
    result.err = "cannot start " + tool;
    return result;
  }
  int status = 0;
  waitpid(started.pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = ReadWholeFile(started.outPath);
  result.err = ReadWholeFile(started.errPath);
  std::filesystem::remove(started.outPath);
  std::filesystem::remove(started.errPath);
  return result;
}

inline ProcessResult RunProcess(const std::string& tool, const std::vector<std::string>& args,
                                const std::filesystem::path& logs,
                                const std::vector<std::string>& environment = {}) {
  return WaitProcess(StartProcess(tool, args, logs, environment), tool);
}

// Every path below `folder`, hidden ones included, relative to it: what a run left behind.
inline std::vector<std::string> ListTree(const std::filesystem::path& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    paths.push_back(entry.path().lexically_relative(folder).string());  // links not followed
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace pemko::test

#endif  // PEMKO_TESTS_SUPPORT_TOOL_PROCESS_H
