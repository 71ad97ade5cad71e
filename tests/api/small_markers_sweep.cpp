// Finding rates of small markers and detections on the marker-free photographs for a range of
// smallest marker sides, both paths, at the frame sizes given. Not a test: it prints the table
// the default of Options::minMarkerSide was chosen from.
// Usage: api_small_markers_sweep [FRAMES]   (PEMKO_SHARED_DATA names the shared data folder)
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "api/small_markers.h"

int main(int argc, char** argv) {
  using namespace pemko;
  const int frames = argc > 1 ? std::atoi(argv[1]) : 40;
  const std::vector<std::string> photos = test::BackgroundPhotos();
  if (photos.empty()) return std::fprintf(stderr, "PEMKO_SHARED_DATA has no photographs\n"), 1;
  const cv::Size sizes[] = {{1280, 720}, {1920, 1080}, {640, 480}, {3840, 2160}};
  const double sides[] = {6, 8, 10, 12, 14, 16, 20};
  std::printf("size       path   minSide  found clean  found blurred  false pos. (frames)  "
              "on photos (x4 sizes)\n");
  for (const cv::Size& size : sizes) {
    std::vector<render::Frame> clean, blurred;
    test::SmallMarkerScenes scenes{size};
    scenes.frames = frames;
    clean = test::RenderSmallMarkers(scenes, photos);
    scenes.finish = test::Finish::BlurredNoisy;
    scenes.seed = 2;
    blurred = test::RenderSmallMarkers(scenes, photos);
    for (QuadPath path : {QuadPath::Approximation, QuadPath::Segments}) {
      for (double side : sides) {
        Options options;
        options.path = path;
        options.minMarkerSide = side;
        MarkerDetector detector(options);
        const test::FindingCount a = test::CountFindings(detector, clean);
        const test::FindingCount b = test::CountFindings(detector, blurred);
        int onPhotos = 0;
        for (const cv::Size& photoSize : sizes) {
          onPhotos += test::DetectionsOnPhotos(detector, photos, photoSize);
        }
        std::printf("%4dx%-4d  %-6s %5.0f    %5.1f %%      %5.1f %%        %3d               %3d\n",
                    size.width, size.height, path == QuadPath::Segments ? "segm" : "approx", side,
                    100 * a.Rate(), 100 * b.Rate(), a.falsePositives + b.falsePositives,
                    onPhotos);
        std::fflush(stdout);
      }
    }
  }
}
