// OpenCV's own parallel loops kept on the calling thread. Some OpenCV calls that the pipeline
// needs run a cv::parallel_for_ over the frame (cvStartFindContours thresholds the image to 0 and
// 1 that way), and the first such loop starts OpenCV's thread pool, which then stays. OpenCV runs
// a loop over a single index on its caller, and a parallel_for_ nested in another one serially:
// inside such a single-index loop every frame-sized loop stays on this thread.
//
// OpenCV marks the nesting process-wide, and the outermost loop clears the mark when it ends. The
// library's own uses take turns, so that one detector ending its turn cannot clear the mark under
// another; a parallel loop that the host runs on another thread at the same time can still end
// the mark early and let a loop of ours reach the pool.
#ifndef PEMKO_DETECTOR_CALLERS_THREAD_H
#define PEMKO_DETECTOR_CALLERS_THREAD_H

#include <functional>

namespace pemko::detail {

// Runs `work` once, on this thread, with the OpenCV loops inside it run serially. Keep `work`
// short: detectors on other threads wait for their turn meanwhile.
void OnCallersThread(const std::function<void()>& work);

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_CALLERS_THREAD_H
