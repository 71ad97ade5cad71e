// Command-line handling shared by the tools: one clear line on stderr for any failure, and
// checks of number options that say what is wanted.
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

// A number from `low` to `high`. Refuses, each with its own message, what is not a number
// ("'abc' is not a number"), NaN and infinities ("'nan' is not a finite number") and what is out
// of range ("'1e6' is out of range: give a number from 0.05 to 20").
CLI::Validator NumberIn(double low, double high);

// A whole number from `low` to `high`; "'2.5' is not a whole number".
CLI::Validator WholeNumberIn(long long low, long long high);

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_COMMON_CLI_H
