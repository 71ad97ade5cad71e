// Exits 0 when the grey conversion gives cvCvtColor's grey bit for bit, on every colour.
#include <opencv2/core.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include "detector/candidates/grey_conversion.h"

// Lays all 2^24 BGR colours out once in a 4096 x 4096 frame and compares both conversions.
int main() {
  cv::Mat frame(4096, 4096, CV_8UC3);
  for (int y = 0; y < frame.rows; ++y) {
    for (int x = 0; x < frame.cols; ++x) {
      // The low byte is blue: y = 18, x = 837 gives 74565 = 0x012345, so blue 0x45, green 0x23,
      // red 0x01.
      const int colour = y * frame.cols + x;
      frame.at<cv::Vec3b>(y, x) = cv::Vec3b(colour & 255, (colour >> 8) & 255, colour >> 16);
    }
  }
  cv::Mat expected(frame.size(), CV_8UC1), actual(frame.size(), CV_8UC1);
  IplImage in = cvIplImage(frame);
  CvMat out = cvMat(expected), ours = cvMat(actual);
  cvCvtColor(&in, &out, CV_BGR2GRAY);
  pemko::detail::ConvertToGrey(&in, &ours);
  return cv::countNonZero(expected != actual) == 0 ? 0 : 1;
}
