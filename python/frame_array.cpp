/*
 * Checks NumPy frames and lays cv::Mat headers over their memory. CheckFrame comes first on both
 * ways in, because the later steps index the shape and choose the Mat type from it. Frames to read
 * go through ContiguousFrame and then MatOver; frames to draw into go through WritableMatOver,
 * which refuses a layout instead of copying it.
 */
#include "frame_array.h"

#include <string>

namespace py = pybind11;

namespace pemko::python {

namespace {

void CheckFrame(const py::array& frame) {
  if (frame.dtype().kind() != 'u' || frame.itemsize() != 1) {
    throw py::value_error("pemko: frames are uint8 arrays, got dtype " +
                          std::string(py::str(frame.dtype())));
  }
  const bool grey = frame.ndim() == 2;
  const bool colour = frame.ndim() == 3 && (frame.shape(2) == 3 || frame.shape(2) == 4);
  if (!grey && !colour) {
    throw py::value_error("pemko: frames are H x W (grey), H x W x 3 (BGR) or H x W x 4 (BGRA), "
                          "got shape " + std::string(py::str(py::object(frame.attr("shape")))));
  }
  if (frame.shape(0) == 0 || frame.shape(1) == 0) throw py::value_error("pemko: the frame is empty");
}

int TypeOf(const py::array& frame) {
  return CV_8UC(frame.ndim() == 2 ? 1 : static_cast<int>(frame.shape(2)));
}

}  // namespace

py::array_t<std::uint8_t> ContiguousFrame(const py::array& frame) {
  CheckFrame(frame);
  return py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>::ensure(frame);
}

cv::Mat MatOver(const py::array_t<std::uint8_t>& frame) {
  // No step is passed, so the rows must be packed as ContiguousFrame leaves them. The const_cast
  // is there because cv::Mat has no read-only form: use the result for reading.
  return cv::Mat(static_cast<int>(frame.shape(0)), static_cast<int>(frame.shape(1)),
                 TypeOf(frame), const_cast<std::uint8_t*>(frame.data()));
}

cv::Mat WritableMatOver(py::array& frame) {
  CheckFrame(frame);
  if (!frame.writeable()) throw py::value_error("pemko: the frame to draw into is read-only");
  const py::ssize_t channels = frame.ndim() == 2 ? 1 : frame.shape(2);
  // Strides are in bytes. A 100-pixel-wide BGR slice of a 640-wide frame passes with 1920 >= 300;
  // flipped or broadcast rows have a negative or zero stride and fail.
  const bool packedPixels = frame.strides(1) == channels && (frame.ndim() == 2 || frame.strides(2) == 1);
  if (!packedPixels || frame.strides(0) < frame.shape(1) * channels) {
    throw py::value_error("pemko: the frame to draw into must hold each row's pixels side by side "
                          "(numpy.ascontiguousarray gives such a copy)");
  }
  return cv::Mat(static_cast<int>(frame.shape(0)), static_cast<int>(frame.shape(1)),
                 TypeOf(frame), frame.mutable_data(), static_cast<size_t>(frame.strides(0)));
}

py::array_t<std::uint8_t> ArrayFrom(const cv::Mat& picture) {
  py::array_t<std::uint8_t> array({picture.rows, picture.cols});
  cv::Mat target(picture.rows, picture.cols, CV_8UC1, array.mutable_data());
  // Size and type already match, so copyTo fills the array's buffer instead of allocating another.
  picture.copyTo(target);
  return array;
}

}  // namespace pemko::python
