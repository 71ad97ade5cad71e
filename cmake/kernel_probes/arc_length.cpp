// Exits 0 when the closed contour length gives cvArcLength's value bit for bit.
#include "contours.h"
#include "detector/candidates/contour_bounds.h"

int main() {
  CvMemStorage* storage = cvCreateMemStorage(0);
  cv::Mat binary;
  int compared = 0;
  for (CvSeq* c = NoiseContours(storage, binary); c != nullptr; c = c->h_next, ++compared) {
    if (pemko::detail::ClosedContourLength(c) != cvArcLength(c, CV_WHOLE_SEQ, 1)) return 1;
  }
  cvReleaseMemStorage(&storage);
  return compared > 100 ? 0 : 1;
}
