// OpenCV's own parallel loops kept on the calling thread. Some OpenCV calls that the pipeline
// needs run a cv::parallel_for_ over the frame (cvStartFindContours thresholds the image to 0 and
// 1 that way), and the first such loop starts OpenCV's thread pool, which then stays. OpenCV runs
// a loop over a single index on its caller, and a parallel_for_ nested in another one serially:
// inside the single-index loop below, every frame-sized loop stays on this thread.
//
// While it runs, a parallel_for_ that another thread of the process starts runs serially as well
// (OpenCV marks the nesting process-wide), and a loop already running on another thread may end
// the marking early, so that a frame-sized loop of ours can still reach the pool then.
#ifndef PEMKO_DETECTOR_CALLERS_THREAD_H
#define PEMKO_DETECTOR_CALLERS_THREAD_H

#include <opencv2/core/utility.hpp>

namespace pemko::detail {

template <typename Work>
void OnCallersThread(const Work& work) {
  cv::parallel_for_(cv::Range(0, 1), [&](const cv::Range&) { work(); });
}

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_CALLERS_THREAD_H
