// The frame's binarisation: pixels clearly darker than their neighbourhood become foreground.
#ifndef PEMKO_DETECTOR_CANDIDATES_LOCAL_MEAN_THRESHOLD_H
#define PEMKO_DETECTOR_CANDIDATES_LOCAL_MEAN_THRESHOLD_H

#include <opencv2/core/core_c.h>

#include <cstdint>
#include <vector>

namespace pemko::detail {

// The column sums of one row band and their prefix sums, kept by the caller across frames.
struct ThresholdBuffers {
  std::vector<std::uint32_t> paddedColumns;
  std::vector<std::uint32_t> prefix;
};

// Writes 255 into `binary` where a pixel of `gray` is at least `offset` below the rounded mean
// of the blockSize x blockSize square around it (borders replicated), 0 elsewhere: the image
// that cvAdaptiveThreshold(gray, binary, 255, CV_ADAPTIVE_THRESH_MEAN_C, CV_THRESH_BINARY_INV,
// blockSize, offset) gives, bit for bit, in about a third of its time. Both are one-channel
// 8-bit matrices of the same size, not the same matrix; blockSize is odd, from 3 to 181.
// Runs on the caller's thread.
void ThresholdBelowLocalMean(const CvMat* gray, CvMat* binary, int blockSize, int offset,
                             ThresholdBuffers& buffers);
// The same image, computed in bands of rows on OpenCV's thread pool (cv::parallel_for_, as many
// threads as cv::getNumThreads allows), each band with buffers of its own.
void ThresholdBelowLocalMeanInBands(const CvMat* gray, CvMat* binary, int blockSize, int offset);

// The detector's binarisation: the image above, from our threshold where the build found it
// exact and from cvAdaptiveThreshold otherwise; on the caller's thread, or in bands on OpenCV's
// thread pool.
void BinariseBelowLocalMean(const CvMat* gray, CvMat* binary, int blockSize, int offset,
                            bool inBands, ThresholdBuffers& buffers);

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_CANDIDATES_LOCAL_MEAN_THRESHOLD_H
