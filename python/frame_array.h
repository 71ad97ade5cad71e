// NumPy arrays as the frames and pictures of the Python module.
#ifndef PEMKO_PYTHON_FRAME_ARRAY_H
#define PEMKO_PYTHON_FRAME_ARRAY_H

#include <opencv2/core.hpp>
#include <pybind11/numpy.h>

namespace pemko::python {

// An H x W (grey), H x W x 3 (BGR) or H x W x 4 (BGRA) uint8 array, as cv2 gives frames, made
// C-contiguous (copied when it is not). pybind11::value_error for anything else.
pybind11::array_t<std::uint8_t> ContiguousFrame(const pybind11::array& frame);

// A header over the array's pixels; the array must outlive it.
cv::Mat MatOver(const pybind11::array_t<std::uint8_t>& frame);

// A frame to draw into in place: writable, each row's pixels side by side. Rows may be apart
// (a slice of rows and columns of a larger frame).
cv::Mat WritableMatOver(pybind11::array& frame);

// A copy of an 8-bit one-channel picture.
pybind11::array_t<std::uint8_t> ArrayFrom(const cv::Mat& picture);

}  // namespace pemko::python

#endif  // PEMKO_PYTHON_FRAME_ARRAY_H
