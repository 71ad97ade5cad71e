// Command-line handling shared by the tools: one clear line on stderr for any failure.
#ifndef PEMKO_TOOLS_COMMON_CLI_H
#define PEMKO_TOOLS_COMMON_CLI_H

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace pemko::tools {

// Parses the arguments. Empty on success; otherwise the exit code: 0 after printing --help,
// 2 after printing the parse error as one line.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv);

// Prints "<tool>: <message>" on stderr and returns the failure exit code 1.
int Fail(const std::string& tool, const std::string& message);

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_COMMON_CLI_H
