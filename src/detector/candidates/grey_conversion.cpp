#include "detector/candidates/grey_conversion.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <cstdint>

#include "detector/candidates/callers_thread.h"

namespace pemko::detail {

namespace {

// OpenCV 4.6's weights of blue, green and red in 1/2^15: 0.114, 0.587 and 0.299 rounded so that
// they sum to exactly 2^15, and its rounding of the weighted sum (checked on every colour).
constexpr std::uint32_t kBlueWeight = 3735;
constexpr std::uint32_t kGreenWeight = 19235;
constexpr std::uint32_t kRedWeight = 9798;
constexpr int kWeightBits = 15;

void GreyRow(const std::uint8_t* __restrict bgr, std::uint8_t* __restrict grey, int width) {
  for (int x = 0; x < width; ++x) {
    const std::uint32_t sum = bgr[3 * x] * kBlueWeight + bgr[3 * x + 1] * kGreenWeight +
                              bgr[3 * x + 2] * kRedWeight + (1u << (kWeightBits - 1));
    grey[x] = static_cast<std::uint8_t>(sum >> kWeightBits);
  }
}

}  // namespace

void ConvertToGrey(const IplImage* frame, CvMat* grey) {
  const cv::Mat src = cv::cvarrToMat(frame);
  cv::Mat dst = cv::cvarrToMat(grey);
  if (src.type() != CV_8UC3 || dst.type() != CV_8UC1 || src.size() != dst.size()) {
    OnCallersThread([&] { cvCvtColor(frame, grey, CV_BGR2GRAY); });
    return;
  }
  for (int y = 0; y < src.rows; ++y) GreyRow(src.ptr(y), dst.ptr(y), src.cols);
}

void FrameToGrey(const IplImage* frame, CvMat* grey) {
#if PEMKO_FAST_GREY
  ConvertToGrey(frame, grey);
#else
  OnCallersThread([&] { cvCvtColor(frame, grey, CV_BGR2GRAY); });
#endif
}

}  // namespace pemko::detail
