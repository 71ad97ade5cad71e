// Finding rates of small markers and detections on marker-free photographs and pans over them,
// for a range of smallest marker sides, both paths, several frame sizes; and the classic detector
// (SetResolutionAndFOV with the limits 400 and 10 for 1280 x 720, scaled by the pixel count) on
// the same frames. Not a test: it prints the table the default of Options::minMarkerSide was
// chosen from.
// Usage: api_small_markers_sweep [FRAMES]   (PEMKO_SHARED_DATA names the shared data folder)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/small_markers.h"
#include "pemko.h"

namespace {

using namespace pemko;

struct Row {
  std::string detector;
  test::FindingCount clean, blurred;
  int onPhotos = -1;
};

void Print(cv::Size size, const std::string& path, const Row& row) {
  std::printf("%4dx%-4d  %-6s %-14s %5.1f %%      %5.1f %%        %3d", size.width, size.height,
              path.c_str(), row.detector.c_str(), 100 * row.clean.Rate(),
              100 * row.blurred.Rate(), row.clean.falsePositives + row.blurred.falsePositives);
  if (row.onPhotos >= 0) std::printf("            %3d", row.onPhotos);
  std::printf("\n");
  std::fflush(stdout);
}

// The classic API as a host sets it up: the minimal quad scales with the frame's pixel count.
test::Detect ClassicDetector(Detector& detector, cv::Size size, bool useSegments) {
  detector.SetResolutionAndFOV(size.width, size.height, 0.86, 400, 10);
  return [&detector, useSegments](const cv::Mat& frame) {
    IplImage image = cvIplImage(frame);
    detector.DetectMarkers(&image, useSegments, false);
    std::vector<Detection> detections;
    for (const Marker& marker : *detector.GetAllMarkers()) {
      Detection d;
      d.id = marker.id;
      for (int k = 0; k < 4; ++k) d.corners[k] = marker.corners[k];
      detections.push_back(d);
    }
    return detections;
  };
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 40;
  const std::vector<std::string> photos = test::BackgroundPhotos();
  if (photos.empty()) return std::fprintf(stderr, "PEMKO_SHARED_DATA has no photographs\n"), 1;
  const cv::Size sizes[] = {{640, 480}, {1280, 720}, {1920, 1080}, {3840, 2160}};
  const double sides[] = {6, 8, 10, 12, 14, 16, 20};
  std::printf("%d frames of 20-40 px markers a size and finish; marker-free: %zu photographs at 4 "
              "sizes and pans of 12 frames over them at this size\n", frames, photos.size());
  std::printf("size       path   detector       found clean  found blurred  false (frames)  "
              "marker-free\n");
  for (const cv::Size& size : sizes) {
    test::SmallMarkerScenes scenes{size};
    scenes.frames = frames;
    const std::vector<render::Frame> clean = test::RenderSmallMarkers(scenes, photos);
    scenes.finish = test::Finish::BlurredNoisy;
    scenes.seed = 2;
    const std::vector<render::Frame> blurred = test::RenderSmallMarkers(scenes, photos);
    for (QuadPath path : {QuadPath::Approximation, QuadPath::Segments}) {
      const std::string pathName = path == QuadPath::Segments ? "segm" : "approx";
      Detector classic;
      const test::Detect detectClassic = ClassicDetector(classic, size, path == QuadPath::Segments);
      Print(size, pathName, {"Detector", test::CountFindings(detectClassic, clean),
                             test::CountFindings(detectClassic, blurred)});
      for (double side : sides) {
        Options options;
        options.path = path;
        options.minMarkerSide = side;
        MarkerDetector detector(options);
        Row row{"minSide " + std::to_string(static_cast<int>(side)),
                test::CountFindings(detector, clean), test::CountFindings(detector, blurred), 0};
        for (const cv::Size& photoSize : sizes) {
          row.onPhotos += test::DetectionsOnPhotos(detector, photos, photoSize);
        }
        options.tracking = true;
        MarkerDetector tracker(options);
        row.onPhotos += test::DetectionsOnPhotoPans(tracker, photos, size, 12);
        Print(size, pathName, row);
      }
    }
  }
}
