// The contours of a blurred, thresholded noise image, as the detector's contour search sees them.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

inline CvSeq* NoiseContours(CvMemStorage* storage, cv::Mat& binary) {
  cv::RNG rng(5);
  cv::Mat noise(480, 640, CV_8UC1);
  rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(noise, noise, cv::Size(15, 15), 4);
  cv::threshold(noise, binary, 128, 255, cv::THRESH_BINARY);
  CvMat image = cvMat(binary);
  CvSeq* first = nullptr;
  cvFindContours(&image, storage, &first, sizeof(CvContour), CV_RETR_LIST, CV_CHAIN_APPROX_NONE,
                 cvPoint(0, 0));
  return first;
}
