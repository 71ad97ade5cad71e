#include "detector/candidates/grey_conversion.h"

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>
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

#if CV_SIMD128
// For four pixels' pairs of channel values (a, b), widened to 16 bits: a * wa + b * wb in 32 bits.
cv::v_int32x4 PairSums(const cv::v_uint8x16& pairs, bool high, const cv::v_int16x8& weights) {
  cv::v_uint16x8 low, upper;
  cv::v_expand(pairs, low, upper);
  return cv::v_dotprod(cv::v_reinterpret_as_s16(high ? upper : low), weights);
}

// Eight pixels' grey values from their interleaved blue-green and red-one pairs: the one carries
// the rounding term, so that two pair products give the scalar loop's sum exactly.
cv::v_int16x8 GreyLanes(const cv::v_uint8x16& blueGreen, const cv::v_uint8x16& redOne) {
  const cv::v_int16x8 blueGreenWeights = cv::v_reinterpret_as_s16(
      cv::v_setall_u32(kBlueWeight | kGreenWeight << 16));
  const cv::v_int16x8 redWeights = cv::v_reinterpret_as_s16(
      cv::v_setall_u32(kRedWeight | 1u << (kWeightBits - 1 + 16)));
  const cv::v_int32x4 low =
      PairSums(blueGreen, false, blueGreenWeights) + PairSums(redOne, false, redWeights);
  const cv::v_int32x4 high =
      PairSums(blueGreen, true, blueGreenWeights) + PairSums(redOne, true, redWeights);
  // The scaled sums are below 256, which the signed pack keeps as they are.
  return cv::v_pack(low >> kWeightBits, high >> kWeightBits);
}
#endif

// The same integer sums as the scalar loop below, sixteen pixels a step where OpenCV's universal
// intrinsics have 128-bit vectors.
void GreyRow(const std::uint8_t* __restrict bgr, std::uint8_t* __restrict grey, int width) {
  int x = 0;
#if CV_SIMD128
  const cv::v_uint8x16 ones = cv::v_setall_u8(1);
  for (; x + 16 <= width; x += 16) {
    cv::v_uint8x16 blue, green, red;
    cv::v_load_deinterleave(bgr + 3 * x, blue, green, red);
    cv::v_uint8x16 blueGreenLow, blueGreenHigh, redOneLow, redOneHigh;
    cv::v_zip(blue, green, blueGreenLow, blueGreenHigh);
    cv::v_zip(red, ones, redOneLow, redOneHigh);
    cv::v_store(grey + x, cv::v_pack_u(GreyLanes(blueGreenLow, redOneLow),
                                       GreyLanes(blueGreenHigh, redOneHigh)));
  }
#endif
  for (; x < width; ++x) {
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
