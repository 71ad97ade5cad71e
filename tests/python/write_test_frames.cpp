// Writes what the Python tests compare against: a rendered frame (frame.png), its exact truth
// (truth.json), what the C++ MarkerDetector finds in it (detections.json) and its default
// options (options.json).
// Usage: python_test_frames FOLDER
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

#include <fstream>
#include <string>

#include "api/api_frames.h"
#include "pemko/detector.hpp"

namespace {

using nlohmann::json;

// Three numbers in braces become a JSON array in x, y, z order.
json Vector(const cv::Vec3d& v) { return {v[0], v[1], v[2]}; }

// Any point type with x and y members will do, so the detected corners and the true ones are
// written in the same form, one [x, y] pair per corner in the order given.
template <typename Point, size_t N>
json Points(const std::array<Point, N>& points) {
  // Starting from an explicit array makes an empty input come out as [] instead of null.
  json out = json::array();
  for (const Point& p : points) out.push_back({p.x, p.y});
  return out;
}

json DetectionJson(const pemko::Detection& d) {
  // A braced list whose entries are all pairs starting with a string becomes a JSON object; an
  // entry without its key would turn the whole value into an array.
  return {{"id", d.id},
          {"corners", Points(d.corners)},
          {"rvec", Vector(d.rvec)},
          {"tvec", Vector(d.tvec)},
          {"model_view", d.modelView},
          {"reprojection_error", d.reprojectionError},
          {"state", static_cast<int>(d.state)},
          {"alternative_rvec", Vector(d.alternativeRvec)},
          {"alternative_tvec", Vector(d.alternativeTvec)},
          {"alternative_reprojection_error", d.alternativeReprojectionError}};
}

bool Write(const std::string& path, const json& value) {
  // If the file cannot be opened the stream is already in a failed state, the output below does
  // nothing and the function returns false.
  std::ofstream out(path);
  out << value.dump(1) << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  const pemko::render::Frame frame = pemko::test::ThreeMarkerFrame({1280, 720});

  json truth = json::array();
  for (const pemko::render::MarkerTruth& marker : frame.truth.markers) {
    truth.push_back({{"id", marker.id},
                     {"corners", Points(marker.corners)},
                     {"rvec", Vector(marker.pose.rvec)},
                     {"tvec", Vector(marker.pose.tvec)}});
  }
  // Made without arguments, like the Options object below, and run on the same image that is saved
  // as frame.png.
  pemko::MarkerDetector detector;
  json detections = json::array();
  for (const pemko::Detection& d : detector.detect(frame.image)) {
    detections.push_back(DetectionJson(d));
  }
  // The values are read from a fresh object instead of being repeated here, so options.json
  // follows the C++ defaults when they change. Enumerations are cast to int and appear as numbers.
  const pemko::Options defaults;
  const json options = {{"path", static_cast<int>(defaults.path)},
                        {"tracking", defaults.tracking},
                        {"keep_threshold", defaults.keepThreshold},
                        {"update_threshold", defaults.updateThreshold},
                        {"focal_length_in_widths", defaults.focalLengthInWidths},
                        {"marker_side", defaults.markerSide},
                        {"corner_refinement", defaults.cornerRefinement},
                        {"pose_selection", static_cast<int>(defaults.poseSelection)},
                        {"parallel_binarisation", defaults.parallelBinarisation},
                        {"max_relative_reprojection_error", defaults.maxRelativeReprojectionError},
                        {"min_marker_side", defaults.minMarkerSide}};
  // The chain stops at the first write that fails, so later files may be absent or left from an
  // earlier run; the exit code is then 1. The folder must already exist, since neither imwrite nor
  // ofstream creates one.
  const bool written = cv::imwrite(folder + "/frame.png", frame.image) &&
                       Write(folder + "/options.json", options) &&
                       Write(folder + "/truth.json", truth) &&
                       Write(folder + "/detections.json", detections);
  return written ? 0 : 1;
}
