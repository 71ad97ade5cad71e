// Finds the markers in an image file with the detector a plug-in host drives, and prints each
// one's id and pose.
#include <pemko.h>

#include <opencv2/imgcodecs.hpp>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return std::fprintf(stderr, "usage: %s IMAGE\n", argv[0]), 2;
  cv::Mat image = cv::imread(argv[1], cv::IMREAD_COLOR);  // 8-bit BGR
  if (image.empty()) return std::fprintf(stderr, "cannot read %s\n", argv[1]), 1;

  pemko::Detector detector;  // focal length 0.86 image widths, the default quad size limits
  detector.SetResolutionAndFOV(image.cols, image.rows, 0.86, 400, 10);
  IplImage frame = cvIplImage(image);
  detector.DetectMarkers(&frame, true, false);  // segment path, no overlay drawn

  for (const pemko::Marker& marker : *detector.GetAllMarkers()) {
    const float* r = marker.rotationVector->data.fl;     // Rodrigues vector, model to camera
    const float* t = marker.translationVector->data.fl;  // in fifths of the marker's side
    std::printf("id %d  rotation %6.3f %6.3f %6.3f  translation %7.2f %7.2f %7.2f\n", marker.id,
                r[0], r[1], r[2], t[0], t[1], t[2]);
  }
}
