#include "detector/callers_thread.h"

#include <opencv2/core/utility.hpp>

#include <mutex>

namespace pemko::detail {

namespace {

// Whose turn it is to hold OpenCV's nesting mark.
std::mutex serialRegionTurn;

}  // namespace

void OnCallersThread(const std::function<void()>& work) {
  const std::lock_guard<std::mutex> turn(serialRegionTurn);
  cv::parallel_for_(cv::Range(0, 1), [&](const cv::Range&) { work(); });
}

}  // namespace pemko::detail
