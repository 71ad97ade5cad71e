/*
 * Turns command-line text into checked values and every refusal into one line. NumberIn and
 * WholeNumberIn build validators that CLI11 runs on an option's text: an empty string accepts it,
 * any other string is the error. CLI11 raises that error as an exception, which ParseCommandLine
 * prints and turns into an exit code. Failures after parsing go through Fail, with a different
 * code.
 */
#include "common/cli.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace pemko::tools {
namespace {

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The whole text as a number; false for anything else (an empty text, trailing characters).
bool ParseNumber(const std::string& text, double& value) {
  // Without this an empty text would pass as 0, since strtod would stop at the terminating zero at
  // once.
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return *end == '\0';
}

bool ParseWholeNumber(const std::string& text, long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  value = std::strtoll(text.c_str(), &end, 10);
  return *end == '\0' && errno == 0;
}

// Short and exact enough for a range's ends: 0.05, 20, 1e+06.
std::string Readable(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string Range(const char* what, const std::string& low, const std::string& high) {
  return std::string(what) + " from " + low + " to " + high;
}

// What --help shows after the option's type: "FLOAT:0.05 to 20".
std::string Description(const std::string& low, const std::string& high) {
  return low + " to " + high;
}

}  // namespace

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    std::cerr << app.get_name() << ": " << e.what() << " (see --help)\n";
    return 2;
  }
  return std::nullopt;
}

int Fail(const std::string& tool, const std::string& message) {
  std::cerr << tool << ": " << message << "\n";
  return 1;
}

CLI::Validator NumberIn(double low, double high) {
  const std::string range = Range("a number", Readable(low), Readable(high));
  return CLI::Validator(
      [low, high, range](std::string& text) -> std::string {
        double value = 0;
        if (!ParseNumber(text, value)) return Quote(text) + " is not a number";
        // NaN compares false with both limits and would slip through the range test below.
        if (!std::isfinite(value)) return Quote(text) + " is not a finite number";
        if (value < low || value > high) return Quote(text) + " is out of range: give " + range;
        return {};
      },
      Description(Readable(low), Readable(high)));
}

CLI::Validator WholeNumberIn(long long low, long long high) {
  const std::string range = Range("a whole number", std::to_string(low), std::to_string(high));
  return CLI::Validator(
      [low, high, range](std::string& text) -> std::string {
        long long value = 0;
        // The second parse only picks the message. With a range of 1 to 5000, '1e3' is whole and
        // in range, so it is told to use digits; a value too long for long long, such as 1e20
        // written out, is reported as out of range.
        if (!ParseWholeNumber(text, value)) {
          double number = 0;
          if (!ParseNumber(text, number)) return Quote(text) + " is not a number";
          if (!std::isfinite(number)) return Quote(text) + " is not a finite number";
          if (number != std::floor(number)) return Quote(text) + " is not a whole number";
          if (number < low || number > high) return Quote(text) + " is out of range: give " + range;
          return Quote(text) + ": write whole numbers in digits";
        }
        if (value < low || value > high) return Quote(text) + " is out of range: give " + range;
        return {};
      },
      Description(std::to_string(low), std::to_string(high)));
}

}  // namespace pemko::tools
