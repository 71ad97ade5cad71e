// Exits 0 when the polygon approximation gives cvApproxPoly's polygon vertex for vertex.
#include <vector>

#include "contours.h"
#include "geometry/polygon_approximation.h"

// Walks the contours of a noise image and runs both approximations on each at three accuracies.
// Vertices are compared by position, so the same polygon started from another vertex also fails.
int main() {
  CvMemStorage* storage = cvCreateMemStorage(0);
  cv::Mat binary;
  std::vector<CvPoint> points, ours;
  std::vector<pemko::detail::PolygonSlice> stack;
  int compared = 0;
  for (CvSeq* c = NoiseContours(storage, binary); c != nullptr; c = c->h_next) {
    points.resize(static_cast<size_t>(c->total));
    cvCvtSeqToArray(c, points.data(), CV_WHOLE_SEQ);
    // The third accuracy grows with the contour: a closed length of 200 gives 7.
    for (double accuracy : {0.5, 2.0, 0.035 * cvArcLength(c, CV_WHOLE_SEQ, 1)}) {
      CvSeq* polygon = cvApproxPoly(c, sizeof(CvContour), storage, CV_POLY_APPROX_DP, accuracy, 0);
      pemko::detail::ApproximateClosedPolygon(points.data(), c->total, accuracy, 1u << 20, ours,
                                              stack);
      if (static_cast<int>(ours.size()) != polygon->total) return 1;
      for (int k = 0; k < polygon->total; ++k) {
        const CvPoint* v = reinterpret_cast<const CvPoint*>(cvGetSeqElem(polygon, k));
        if (v->x != ours[k].x || v->y != ours[k].y) return 1;
      }
      ++compared;
    }
  }
  cvReleaseMemStorage(&storage);
  // Three comparisons per contour mean at least 34 contours (102 > 100), so a nearly empty contour
  // list cannot pass.
  return compared > 100 ? 0 : 1;
}
