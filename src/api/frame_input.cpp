#include "api/frame_input.h"

#include <opencv2/imgproc.hpp>

#include "detector/candidates/callers_thread.h"

namespace pemko::detail {

// A grey frame goes through BGR and back to grey in the pipeline; the round trip is exact, as the
// three grey weights sum to one in OpenCV's fixed point. The conversions are frame-sized OpenCV
// loops, kept on the caller's thread.
cv::Mat BgrFrame(cv::InputArray frame, cv::Mat& buffer) {
  if (frame.empty()) CV_Error(cv::Error::StsBadArg, "pemko: the frame is empty");
  const cv::Mat image = frame.getMat();
  switch (image.type()) {
    case CV_8UC3:
      return image;
    case CV_8UC1:
      OnCallersThread([&] { cv::cvtColor(image, buffer, cv::COLOR_GRAY2BGR); });
      return buffer;
    case CV_8UC4:
      OnCallersThread([&] { cv::cvtColor(image, buffer, cv::COLOR_BGRA2BGR); });
      return buffer;
    default:
      CV_Error(cv::Error::StsUnsupportedFormat,
               "pemko: frames are 8-bit grey, BGR or BGRA (CV_8UC1, CV_8UC3, CV_8UC4)");
  }
}

}  // namespace pemko::detail
