#include "common/cli.h"

#include <iostream>

namespace pemko::tools {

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

}  // namespace pemko::tools
