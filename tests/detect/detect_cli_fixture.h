// pemko-detect run as a separate process on files written into a scratch folder.
#ifndef PEMKO_TESTS_DETECT_DETECT_CLI_FIXTURE_H
#define PEMKO_TESTS_DETECT_DETECT_CLI_FIXTURE_H

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "support/tool_process.h"

namespace pemko::test {

// Supports tests that run the tool as its own process and read back what it prints. The writers
// put seeded noise pictures or videos into the work folder, Run starts the tool on arguments
// naming them, and JsonLines turns its text into one value a line, throwing if a line is not JSON.
// Inputs must be written before Run.
inline std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(nlohmann::json::parse(line));
  }
  return lines;
}

// Random pixels: an image with no marker in it.
inline cv::Mat Picture(cv::Size size, int seed) {
  cv::Mat image(size, CV_8UC3);
  cv::RNG rng(static_cast<std::uint64_t>(seed));
  // The upper bound is exclusive, so values run from 0 to 255.
  rng.fill(image, cv::RNG::UNIFORM, 0, 256);
  return image;
}

class DetectCliTest : public testing::Test {
 public:
  ProcessResult Run(const std::vector<std::string>& args,
                    const std::vector<std::string>& environment = {}) const {
    return RunProcess(PEMKO_DETECT_TOOL, args, logs.path(), environment);
  }

  std::string WriteImage(const std::string& name, cv::Size size = {64, 48}, int seed = 1) const {
    const std::string file = work / name;
    cv::imwrite(file, Picture(size, seed));
    return file;
  }

  std::string WriteVideo(const std::string& name, int frames) const {
    const std::string file = work / name;
    cv::VideoWriter writer(file, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10,
                           cv::Size(64, 48));
    // Frame i is seeded with i, so frames differ. The writer closes the file as it goes out of
    // scope, before the caller can use the name.
    for (int i = 0; i < frames; ++i) writer.write(Picture({64, 48}, i));
    return file;
  }

  ScratchFolder work;
  // Kept apart from work, so that what a run puts here does not show up in listings of work.
  ScratchFolder logs;
};

}  // namespace pemko::test

#endif  // PEMKO_TESTS_DETECT_DETECT_CLI_FIXTURE_H
