// OpenCV's own parallel loops kept on the calling thread. Some OpenCV calls that the pipeline
// needs run a cv::parallel_for_ over the frame (cvStartFindContours thresholds the image to 0 and
// 1 that way), and the first such loop starts OpenCV's thread pool, which then stays. OpenCV runs
// a loop over a single index on its caller, and a parallel_for_ nested in another one serially:
// inside such a single-index loop every frame-sized loop stays on this thread.
//
// OpenCV marks the nesting process-wide, and any parallel_for_ that ends on another thread
// clears the mark. A caller that detects on one thread at a time never starts the pool; with
// OpenCV called on several threads at once (detectors on threads of their own, or the host's
// own OpenCV work), a frame-sized loop can still reach it now and then.
#ifndef PEMKO_DETECTOR_CANDIDATES_CALLERS_THREAD_H
#define PEMKO_DETECTOR_CANDIDATES_CALLERS_THREAD_H

#include <opencv2/core/utility.hpp>

namespace pemko::detail {

// Runs `work` once, on this thread, with the OpenCV loops inside it run serially.
template <typename Work>
void OnCallersThread(const Work& work) {
  cv::parallel_for_(cv::Range(0, 1), [&](const cv::Range&) { work(); });
}

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_CANDIDATES_CALLERS_THREAD_H
