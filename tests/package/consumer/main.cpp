// Finds the markers in an image file and prints each one's id and pose.
#include <pemko/detector.hpp>

#include <opencv2/imgcodecs.hpp>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return std::fprintf(stderr, "usage: %s IMAGE\n", argv[0]), 2;
  const cv::Mat image = cv::imread(argv[1], cv::IMREAD_UNCHANGED);  // grey, BGR or BGRA
  if (image.empty()) return std::fprintf(stderr, "cannot read %s\n", argv[1]), 1;

  pemko::Options options;
  options.markerSide = 0.05;  // printed 5 cm wide: translations in metres
  pemko::MarkerDetector detector(options);

  for (const pemko::Detection& marker : detector.detect(image)) {
    const cv::Vec3d& r = marker.rvec;  // Rodrigues vector, model to camera
    const cv::Vec3d& t = marker.tvec;  // metres, camera frame (x right, y down, z forward)
    std::printf("id %d  rotation %6.3f %6.3f %6.3f  translation %6.3f %6.3f %6.3f  "
                "error %.2f px\n",
                marker.id, r[0], r[1], r[2], t[0], t[1], t[2], marker.reprojectionError);
  }
}
