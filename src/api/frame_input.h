// Frames of the MarkerDetector as the pipeline takes them.
#ifndef PEMKO_API_FRAME_INPUT_H
#define PEMKO_API_FRAME_INPUT_H

#include <opencv2/core.hpp>

namespace pemko::detail {

// The frame as 8-bit BGR: a BGR frame itself, grey and BGRA frames converted into `buffer`.
// Anything else, and an empty frame, raise cv::Exception.
cv::Mat BgrFrame(cv::InputArray frame, cv::Mat& buffer);

}  // namespace pemko::detail

#endif  // PEMKO_API_FRAME_INPUT_H
