// The frame's grey image, computed on the caller's thread: cvCvtColor would hand large frames to
// OpenCV's thread pool, which starts its threads on first use and keeps them.
#ifndef PEMKO_DETECTOR_CANDIDATES_GREY_CONVERSION_H
#define PEMKO_DETECTOR_CANDIDATES_GREY_CONVERSION_H

#include <opencv2/core/core_c.h>

namespace pemko::detail {

// cvCvtColor(frame, grey, CV_BGR2GRAY), bit for bit: for an 8-bit three-channel frame of grey's
// size our own loop with OpenCV's fixed-point weights, for anything else OpenCV's call, which
// also raises OpenCV's error for a frame it refuses.
void ConvertToGrey(const IplImage* frame, CvMat* grey);

// The detector's grey conversion: ours where the build found it exact, cvCvtColor otherwise, on
// the caller's thread either way.
void FrameToGrey(const IplImage* frame, CvMat* grey);

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_CANDIDATES_GREY_CONVERSION_H
