#include <pemko.h>

#include <cstdio>

int main() {
  pemko::Detector detector;
  detector.SetResolutionAndFOV(640, 480, 0.86, 400, 10);
  double projection[16];
  detector.GetOpenGlProjectionMtx(projection, 0.1f, 100.0f);
  std::printf("markers: %u, projection[0]: %.4f\n", detector.GetCountOfMarkersFound(),
              projection[0]);
  return projection[0] > 0 ? 0 : 1;
}
