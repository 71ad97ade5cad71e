// Box sums in two passes: a running sum down each column, then a prefix sum along the row of
// column sums, from which every window's sum is one difference.
//
// The comparison needs no division. With n = blockSize^2 odd, S / n is never exactly halfway
// between two integers, so OpenCV's rounded mean round(S / n) is at least src + offset exactly
// when S / n > src + offset - 1/2, that is when S >= n * (src + offset) - (n - 1) / 2.
#include "detector/candidates/local_mean_threshold.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "detector/candidates/callers_thread.h"

namespace pemko::detail {

namespace {

const std::uint8_t* Row(const CvMat* image, int y) {
  return image->data.ptr + static_cast<std::size_t>(y) * image->step;
}

const std::uint8_t* ReplicatedRow(const CvMat* image, int y) {
  return Row(image, std::clamp(y, 0, image->rows - 1));
}

void AddRow(std::uint32_t* __restrict sums, const std::uint8_t* __restrict row, int width) {
  for (int x = 0; x < width; ++x) sums[x] += row[x];
}

void SlideRows(std::uint32_t* __restrict sums, const std::uint8_t* __restrict entering,
               const std::uint8_t* __restrict leaving, int width) {
  for (int x = 0; x < width; ++x) sums[x] += static_cast<std::uint32_t>(entering[x]) - leaving[x];
}

// prefix[0] = 0 and prefix[i + 1] = prefix[i] + values[i]. The sums may wrap round 2^32: the
// differences taken from them are window sums far below that, and come out exact. With OpenCV's
// universal intrinsics four columns go a step: each lane adds its left neighbours in two shifts,
// then the running total of the lanes before. That total grows by the step's own sum alone, so
// that one step waits on the last for a single addition.
void PrefixSums(const std::uint32_t* __restrict values, int count,
                std::uint32_t* __restrict prefix) {
  std::uint32_t* __restrict out = prefix + 1;
  prefix[0] = 0;
  int i = 0;
  std::uint32_t sum = 0;
#if CV_SIMD128
  cv::v_uint32x4 carry = cv::v_setzero_u32();
  for (; i + 4 <= count; i += 4) {
    cv::v_uint32x4 v = cv::v_load(values + i);
    v += cv::v_rotate_left<1>(v);
    v += cv::v_rotate_left<2>(v);
    cv::v_store(out + i, v + carry);
    carry += cv::v_broadcast_element<3>(v);
  }
  sum = cv::v_extract_n<0>(carry);
#endif
  for (; i < count; ++i) out[i] = sum += values[i];
}

void CompareRow(const std::uint32_t* __restrict prefix, const std::uint8_t* __restrict gray,
                std::uint8_t* __restrict binary, int width, int blockSize, std::int16_t area,
                std::int32_t bias) {
  for (int x = 0; x < width; ++x) {
    const auto sum = static_cast<std::int32_t>(prefix[x + blockSize] - prefix[x]);
    binary[x] = sum >= static_cast<std::int16_t>(gray[x]) * area + bias ? 255 : 0;
  }
}

// Rows [first, last) of the result. The column sums start afresh at `first`, so that bands can
// run on separate threads.
void ThresholdRows(const CvMat* gray, CvMat* binary, int blockSize, int offset, int first,
                   int last, ThresholdBuffers& buffers) {
  std::vector<std::uint32_t>& paddedColumns = buffers.paddedColumns;
  std::vector<std::uint32_t>& prefix = buffers.prefix;
  const int width = gray->cols;
  const int radius = blockSize / 2;
  const int paddedWidth = width + 2 * radius;
  paddedColumns.assign(paddedWidth, 0);
  prefix.resize(paddedWidth + 1);
  std::uint32_t* columns = paddedColumns.data() + radius;

  const int area = blockSize * blockSize;
  const std::int32_t bias = area * offset - (area - 1) / 2;
  for (int dy = -radius; dy <= radius; ++dy) AddRow(columns, ReplicatedRow(gray, first + dy), width);
  for (int y = first; y < last; ++y) {
    if (y > first) {
      SlideRows(columns, ReplicatedRow(gray, y + radius), ReplicatedRow(gray, y - radius - 1),
                width);
    }
    std::fill(paddedColumns.data(), columns, columns[0]);
    std::fill(columns + width, columns + width + radius, columns[width - 1]);
    PrefixSums(paddedColumns.data(), paddedWidth, prefix.data());
    CompareRow(prefix.data(), Row(gray, y), binary->data.ptr + static_cast<std::size_t>(y) * binary->step,
               width, blockSize, static_cast<std::int16_t>(area), bias);
  }
}

}  // namespace

void ThresholdBelowLocalMean(const CvMat* gray, CvMat* binary, int blockSize, int offset,
                             ThresholdBuffers& buffers) {
  if (gray->rows == 0) return;
  ThresholdRows(gray, binary, blockSize, offset, 0, gray->rows, buffers);
}

void ThresholdBelowLocalMeanInBands(const CvMat* gray, CvMat* binary, int blockSize, int offset) {
  constexpr int kRowsPerBand = 64;
  cv::parallel_for_(
      cv::Range(0, gray->rows),
      [&](const cv::Range& rows) {
        ThresholdBuffers buffers;
        ThresholdRows(gray, binary, blockSize, offset, rows.start, rows.end, buffers);
      },
      std::max(1, gray->rows / kRowsPerBand));
}

void BinariseBelowLocalMean(const CvMat* gray, CvMat* binary, int blockSize, int offset,
                            bool inBands, ThresholdBuffers& buffers) {
#if PEMKO_FAST_THRESHOLD
  if (inBands) {
    ThresholdBelowLocalMeanInBands(gray, binary, blockSize, offset);
  } else {
    ThresholdBelowLocalMean(gray, binary, blockSize, offset, buffers);
  }
#else
  (void)buffers;
  const auto threshold = [&] {
    cvAdaptiveThreshold(gray, binary, 255, CV_ADAPTIVE_THRESH_MEAN_C, CV_THRESH_BINARY_INV,
                        blockSize, offset);
  };
  if (inBands) {
    threshold();
  } else {
    OnCallersThread(threshold);
  }
#endif
}

}  // namespace pemko::detail
