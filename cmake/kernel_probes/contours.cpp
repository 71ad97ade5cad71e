// Exits 0 when the contour tracing gives cvFindContours' list bit for bit: the same contours in
// the same order, with the same flags, boxes and points, on thresholded noise of several grains.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <vector>

#include "detector/candidates/contour_tracing.h"

namespace {

bool SameRect(const CvRect& a, const CvRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool SameContour(const CvSeq* a, const CvSeq* b) {
  if (a->flags != b->flags || a->total != b->total ||
      !SameRect(reinterpret_cast<const CvContour*>(a)->rect,
                reinterpret_cast<const CvContour*>(b)->rect))
    return false;
  for (int i = 0; i < a->total; ++i) {
    const CvPoint* p = reinterpret_cast<const CvPoint*>(cvGetSeqElem(a, i));
    const CvPoint* q = reinterpret_cast<const CvPoint*>(cvGetSeqElem(b, i));
    if (p->x != q->x || p->y != q->y) return false;
  }
  return true;
}

// The traced list equals OpenCV's with every contour kept (minArea below any box's).
bool Agrees(const cv::Mat& binary, std::vector<CvPoint>& points) {
  cv::Mat expectedImage = binary.clone(), actualImage = binary.clone();
  CvMat expectedHeader = cvMat(expectedImage), actualHeader = cvMat(actualImage);
  CvMemStorage* storage = cvCreateMemStorage(0);
  CvSeq* expected = nullptr;
  cvFindContours(&expectedHeader, storage, &expected, sizeof(CvContour), CV_RETR_LIST,
                 CV_CHAIN_APPROX_NONE, cvPoint(0, 0));
  CvSeq* actual = pemko::detail::TraceContours(&actualHeader, storage, -1, points);
  for (; expected != nullptr && actual != nullptr;
       expected = expected->h_next, actual = actual->h_next) {
    if (!SameContour(expected, actual)) break;
  }
  const bool same = expected == nullptr && actual == nullptr;
  cvReleaseMemStorage(&storage);
  return same;
}

}  // namespace

int main() {
  std::vector<CvPoint> points;
  cv::RNG rng(5);
  const cv::Size sizes[] = {{1, 1}, {3, 3}, {17, 9}, {641, 479}};
  for (const cv::Size& size : sizes) {
    for (int blur : {0, 3, 15}) {
      cv::Mat noise(size, CV_8UC1), binary;
      rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
      if (blur > 0) cv::GaussianBlur(noise, noise, cv::Size(blur, blur), blur / 3.0);
      cv::threshold(noise, binary, 128, 255, cv::THRESH_BINARY);
      if (!Agrees(binary, points)) return 1;
    }
  }
  return 0;
}
