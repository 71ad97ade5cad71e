/*
 * Measures the basic image work on a frame and reports how many contours it found. FloorRun holds
 * one Floor in its detect closure, so the image buffers and the contour storage are reused from
 * frame to frame.
 */
#include "compare/floor.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <memory>

namespace pemko::bench {

Floor::Floor(cv::Size size)
    : grey_(size, CV_8UC1), binary_(size, CV_8UC1), storage_(cvCreateMemStorage(0)) {}

Floor::~Floor() { cvReleaseMemStorage(&storage_); }

int Floor::Run(const cv::Mat& bgr) {
  IplImage frame = cvIplImage(bgr);
  CvMat grey = cvMat(grey_);
  CvMat binary = cvMat(binary_);
  cvCvtColor(&frame, &grey, CV_BGR2GRAY);
  // A pixel turns white when it is at least 5 below the mean of its 31 x 31 neighbourhood: with a
  // mean of 120, 115 becomes 255 and 116 becomes 0.
  cvAdaptiveThreshold(&grey, &binary, 255, CV_ADAPTIVE_THRESH_MEAN_C, CV_THRESH_BINARY_INV, 31,
                      5);
  CvSeq* first = nullptr;
  const int contours = cvFindContours(&binary, storage_, &first, sizeof(CvContour), CV_RETR_LIST,
                                      CV_CHAIN_APPROX_NONE, cvPoint(0, 0));
  // Makes the storage reusable for the next frame; `first` must not be used after this.
  cvClearMemStorage(storage_);
  return contours;
}

DetectorRun FloorRun(cv::Size size, MarkerKind kind) {
  auto floor = std::make_shared<Floor>(size);
  DetectorRun run;
  run.name = std::string("floor (") + KindName(kind) + " frames)";
  run.kind = kind;
  run.floor = true;
  run.reset = [] {};
  run.detect = [floor](const cv::Mat& bgr, Detections& out) {
    const int contours = floor->Run(bgr);
    // With the count as the id, the repeatability check notices a changed count.
    out.assign(1, Detection{contours, {}});
  };
  return run;
}

}  // namespace pemko::bench
