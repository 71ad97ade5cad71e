// pemko-detect: finds pemko markers in images, folders, videos or a camera and writes them as
// JSON Lines. See --help for the output and the exit status.
#include <CLI/CLI.hpp>
#include <opencv2/core.hpp>

#include <exception>
#include <iostream>

#include "common/cli.h"
#include "detect/options.h"
#include "detect/run.h"
#include "inputs/pixel_limit.h"

int main(int argc, char** argv) {
  pemko::tools::LimitImagePixels(argv);
  CLI::App app("", pemko::detect::kTool);
  pemko::detect::Options options;
  pemko::detect::AddOptions(app, options);
  if (const auto exit = pemko::tools::ParseCommandLine(app, argc, argv)) return *exit;
  const std::string invalid = pemko::detect::ValidateOptions(options);
  if (!invalid.empty()) {
    std::cerr << pemko::detect::kTool << ": " << invalid << " (see --help)\n";
    return 2;
  }
  if (!options.calibrationFile.empty()) {
    pemko::tools::Calibration calibration;
    std::string error;
    if (!pemko::tools::ReadCalibration(options.calibrationFile, calibration, error)) {
      std::cerr << pemko::detect::kTool << ": " << error << '\n';
      return 2;
    }
    options.calibration = calibration;
  }
  try {
    return pemko::detect::Run(options);
  } catch (const std::exception& e) {
    return pemko::tools::Fail(pemko::detect::kTool, e.what());
  }
}
