// import pemko: MarkerDetector over NumPy frames, results as Python objects.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <utility>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame_array.h"
#include "pemko/detector.hpp"

namespace py = pybind11;

namespace pemko::python {

namespace {

// Without a base object pybind11 copies the three values, so the array stays valid after the
// Detection is gone.
py::array_t<double> VectorArray(const cv::Vec3d& v) {
  return py::array_t<double>(3, v.val);
}

// Column-major 16 values as the 4 x 4 matrix they are: m[row, column].
py::array_t<double> MatrixArray(const std::array<double, 16>& columnMajor) {
  // Filled element by element because a new NumPy array is row-major: handing it the 16 values as
  // they lie would give the transpose.
  py::array_t<double> m({4, 4});
  auto r = m.mutable_unchecked<2>();
  for (int row = 0; row < 4; ++row) {
    // The translation shows the mapping: columnMajor[12], [13] and [14] land in r(0, 3), r(1, 3)
    // and r(2, 3), the last column.
    for (int col = 0; col < 4; ++col) r(row, col) = columnMajor[4 * col + row];
  }
  return m;
}

// Row k is corner k, with x in column 0 and y in column 1, the layout CornersFrom reads back.
py::array_t<float> CornersArray(const std::array<cv::Point2f, 4>& corners) {
  py::array_t<float> a({4, 2});
  auto r = a.mutable_unchecked<2>();
  for (int k = 0; k < 4; ++k) {
    r(k, 0) = corners[k].x;
    r(k, 1) = corners[k].y;
  }
  return a;
}

// forcecast lets lists and float64 arrays in, converted to float32. The shape test must stay ahead
// of unchecked(), whose accesses have no bounds check.
std::array<cv::Point2f, 4> CornersFrom(const py::array_t<float, py::array::forcecast>& a) {
  if (a.ndim() != 2 || a.shape(0) != 4 || a.shape(1) != 2) {
    throw py::value_error("pemko: corners are a 4 x 2 array");
  }
  std::array<cv::Point2f, 4> corners;
  auto r = a.unchecked<2>();
  for (int k = 0; k < 4; ++k) corners[k] = {r(k, 0), r(k, 1)};
  return corners;
}

// Only the number of values counts, so shapes (3,), (3, 1) and (1, 3) all pass, including the
// column vectors cv2.solvePnP returns. ravel makes them one-dimensional, which at() with a single
// index requires.
cv::Vec3d VectorFrom(const py::array_t<double, py::array::forcecast>& a) {
  if (a.size() != 3) throw py::value_error("pemko: rvec and tvec hold three values");
  const py::array_t<double> flat = a.attr("ravel")();
  return {flat.at(0), flat.at(1), flat.at(2)};
}

std::string Repr(const Detection& d) {
  std::ostringstream out;
  out << "pemko.Detection(id=" << d.id << ", tvec=(" << d.tvec[0] << ", " << d.tvec[1] << ", "
      << d.tvec[2] << "), reprojection_error=" << d.reprojectionError << ")";
  return out.str();
}

// Builds the Options from the keyword arguments of the Python constructor. Only the shape and
// completeness of the calibration are checked here; values out of range are refused by
// MarkerDetector with a cv::Exception, which the module's translator turns into a ValueError.
std::unique_ptr<MarkerDetector> MakeDetector(QuadPath path, bool tracking, double keepThreshold,
                                             double updateThreshold, double focalLengthInWidths,
                                             const py::object& cameraMatrix,
                                             const std::vector<double>& distortionCoeffs,
                                             const py::object& calibratedSize,
                                             double markerSide, bool cornerRefinement,
                                             PoseSelection poseSelection,
                                             bool parallelBinarisation,
                                             double maxRelativeReprojectionError,
                                             double minMarkerSide) {
  Options options;
  options.path = path;
  options.tracking = tracking;
  options.keepThreshold = keepThreshold;
  options.updateThreshold = updateThreshold;
  options.focalLengthInWidths = focalLengthInWidths;
  // calibrated_size decides whether there is a calibration at all. Without it, a matrix or
  // coefficients raise an error instead of being dropped silently, since their pixel units mean
  // nothing without the frame size they belong to.
  if (!calibratedSize.is_none()) {
    // The order is (width, height), the reverse of a NumPy shape: frames of shape (480, 640, 3)
    // have calibrated_size (640, 480).
    const auto size = calibratedSize.cast<std::pair<int, int>>();
    options.calibratedSize = {size.first, size.second};
    // The matrix is required once a size is given: None does not convert to a 3 x 3 array and ends
    // in the error below. Coefficients may stay empty, meaning no distortion.
    const py::array_t<double, py::array::forcecast> k = cameraMatrix;
    if (k.ndim() != 2 || k.shape(0) != 3 || k.shape(1) != 3) {
      throw py::value_error("pemko: camera_matrix is a 3 x 3 array");
    }
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) options.cameraMatrix(r, c) = k.at(r, c);
    }
    options.distortionCoeffs = distortionCoeffs;
  } else if (!cameraMatrix.is_none() || !distortionCoeffs.empty()) {
    throw py::value_error("pemko: a calibration needs calibrated_size, the (width, height) of "
                          "the frames it was made for");
  }
  options.markerSide = markerSide;
  options.cornerRefinement = cornerRefinement;
  options.poseSelection = poseSelection;
  options.parallelBinarisation = parallelBinarisation;
  options.maxRelativeReprojectionError = maxRelativeReprojectionError;
  options.minMarkerSide = minMarkerSide;
  // MarkerDetector cannot be copied, so the factory hands over a unique_ptr, the holder pybind11
  // uses by default, and the Python object becomes the owner.
  return std::make_unique<MarkerDetector>(options);
}

std::vector<Detection> Detect(MarkerDetector& detector, const py::array& frame) {
  // Needs the GIL, since it inspects Python objects and may allocate an array or raise. `pixels`
  // is the caller's array when that is already contiguous, otherwise a packed copy; `image` only
  // points into it.
  const py::array_t<std::uint8_t> pixels = ContiguousFrame(frame);
  const cv::Mat image = MatOver(pixels);
  // Other Python threads run while this one detects; `pixels` keeps the array alive.
  py::gil_scoped_release release;
  // The result is plain C++ data, turned into a Python list after the GIL is back. `release` is
  // declared last and so destroyed first: the GIL is held again when `pixels` drops its reference,
  // also when detect throws. While it is released, nothing here keeps a second thread from calling
  // the same detector, so callers must keep to one thread per object.
  return detector.detect(image);
}

// `detections` is already a C++ vector, converted from the Python sequence before the call, so
// drawing touches no Python object and can run without the GIL.
void Draw(const MarkerDetector& detector, py::array& frame,
          const std::vector<Detection>& detections) {
  // Must precede the release, because the checks read array attributes and raise Python errors.
  // The header shares the array's memory, which is how the drawing reaches the caller's frame.
  cv::Mat image = WritableMatOver(frame);
  py::gil_scoped_release release;
  detector.draw(image, detections);
}

}  // namespace

// The enums are registered before anything that uses them as a default argument: pybind11 converts
// defaults to Python objects while def runs, and an unregistered type fails at import. That holds
// for `state` of Detection below and for `path` and `pose_selection` in BindDetector.
void BindTypes(py::module_& m) {
  py::enum_<TrackingState>(m, "TrackingState", "How a marker came to be in the current frame.")
      .value("DECODED", TrackingState::Decoded, "read from its code in this frame")
      .value("KEPT", TrackingState::Kept, "carried over, corners and pose unchanged")
      .value("UPDATED", TrackingState::Updated, "carried over, corners and pose from this frame");
  py::enum_<PoseSelection>(m, "PoseSelection", "How a marker's pose is chosen from its corners.")
      .value("BEST_FIT", POSE_BEST_FIT, "the planar pose that fits the corners better")
      .value("UPRIGHT_JITTER", POSE_UPRIGHT_JITTER,
             "the earlier rule: a pose whose z axis points up the image, from jittered corners");
  py::enum_<QuadPath>(m, "QuadPath", "Which quad finder runs on the contours of a frame.")
      .value("APPROXIMATION", QuadPath::Approximation, "polygon approximation: fast, best corners")
      .value("SEGMENTS", QuadPath::Segments,
             "straight segments: also markers with a partly hidden edge or a hidden corner");

  // Attributes are read-only. The array properties build a new array on each access, so writing
  // into d.corners changes that array and not the detection; to alter one, construct a new
  // Detection.
  py::class_<Detection>(m, "Detection", "One marker found in a frame.")
      .def(py::init([](int id, const py::array_t<float, py::array::forcecast>& corners,
                       const py::array_t<double, py::array::forcecast>& rvec,
                       const py::array_t<double, py::array::forcecast>& tvec,
                       TrackingState state, double trackingDistance) {
             // Fields without an argument keep their initial values: a Detection made in Python
             // has a model_view of zeros and a reprojection_error of 0, whatever its rvec and
             // tvec.
             Detection d;
             d.id = id;
             d.corners = CornersFrom(corners);
             d.rvec = VectorFrom(rvec);
             d.tvec = VectorFrom(tvec);
             d.state = state;
             d.trackingDistance = trackingDistance;
             return d;
           }),
           py::arg("id"), py::arg("corners"), py::arg("rvec"), py::arg("tvec"),
           py::arg("state") = TrackingState::Decoded, py::arg("tracking_distance") = 0.0,
           "A detection to draw, from its id, corners and pose.")
      .def_readonly("id", &Detection::id)
      .def_property_readonly("corners", [](const Detection& d) { return CornersArray(d.corners); },
                             "4 x 2 float32: corner 0 the upright code's top-right, then clockwise")
      .def_property_readonly("rvec", [](const Detection& d) { return VectorArray(d.rvec); },
                             "Rodrigues vector, model to camera")
      .def_property_readonly("tvec", [](const Detection& d) { return VectorArray(d.tvec); },
                             "translation, metres when marker_side is set, else fifths of the side")
      .def_property_readonly("model_view",
                             [](const Detection& d) { return MatrixArray(d.modelView); },
                             "4 x 4 pose in OpenGL's eye axes (y up, z backward), to draw with "
                             "projection(); model_view.T.ravel() is OpenGL's column-major order")
      .def_readonly("reprojection_error", &Detection::reprojectionError)
      .def_readonly("state", &Detection::state)
      .def_readonly("tracking_distance", &Detection::trackingDistance)
      .def_property_readonly("alternative_rvec",
                             [](const Detection& d) { return VectorArray(d.alternativeRvec); })
      .def_property_readonly("alternative_tvec",
                             [](const Detection& d) { return VectorArray(d.alternativeTvec); })
      .def_readonly("alternative_reprojection_error", &Detection::alternativeReprojectionError)
      .def("__repr__", &Repr);
}

void BindDetector(py::module_& m) {
  // Python's defaults are read from the C++ struct, so a change in Options reaches both
  // interfaces, for example keep_threshold 0.03 and min_marker_side 10.
  const Options defaults;
  // The py::arg entries are matched to MakeDetector's parameters by position, not by name.
  // Swapping two of the same type, such as keep_threshold and update_threshold, still compiles but
  // exchanges their meaning. No property has a setter, so other options need a new detector.
  py::class_<MarkerDetector>(m, "MarkerDetector",
                             "Finds pemko markers in frames of one camera; use one per camera "
                             "and thread. Frames are uint8 NumPy arrays as cv2 gives them.")
      .def(py::init(&MakeDetector), py::arg("path") = defaults.path,
           py::arg("tracking") = defaults.tracking,
           py::arg("keep_threshold") = defaults.keepThreshold,
           py::arg("update_threshold") = defaults.updateThreshold,
           py::arg("focal_length_in_widths") = defaults.focalLengthInWidths,
           py::arg("camera_matrix") = py::none(),
           py::arg("distortion_coeffs") = std::vector<double>(),
           py::arg("calibrated_size") = py::none(),
           py::arg("marker_side") = defaults.markerSide,
           py::arg("corner_refinement") = defaults.cornerRefinement,
           py::arg("pose_selection") = defaults.poseSelection,
           py::arg("parallel_binarisation") = defaults.parallelBinarisation,
           py::arg("max_relative_reprojection_error") = defaults.maxRelativeReprojectionError,
           py::arg("min_marker_side") = defaults.minMarkerSide)
      .def_property_readonly("calibrated_size",
                             [](const MarkerDetector& d) -> py::object {
                               // cv::Size::empty() is true when either side is zero or less, so
                               // the default 0 x 0 reads as None. The declared py::object return
                               // type lets the lambda give None or a tuple.
                               const cv::Size size = d.options().calibratedSize;
                               if (size.empty()) return py::none();
                               return py::make_tuple(size.width, size.height);
                             })
      .def("detect", &Detect, py::arg("frame"),
           "The markers of an H x W, H x W x 3 (BGR) or H x W x 4 (BGRA) uint8 frame.")
      .def("draw", &Draw, py::arg("frame"), py::arg("detections"),
           "Draws each detection's cube, axes and id into the frame, in place.")
      .def("projection",
           [](const MarkerDetector& d, double zNear, double zFar) {
             // MatrixArray turns the column-major values into m[row, column], as for model_view,
             // so projection @ model_view is the usual product in NumPy.
             return MatrixArray(d.projection(zNear, zFar));
           },
           py::arg("z_near"), py::arg("z_far"),
           "The OpenGL projection (4 x 4, glFrustum's depth range, principal point on the pixel "
           "centre) for the last frame's size; zeros before the first.")
      .def_property_readonly("frame_size",
                             [](const MarkerDetector& d) -> py::object {
                               // Set by detect, so it follows the latest frame size; given as
                               // (width, height), not in the order of frame.shape.
                               const cv::Size size = d.frameSize();
                               if (size.empty()) return py::none();
                               return py::make_tuple(size.width, size.height);
                             },
                             "(width, height) of the last frame, None before the first")
      .def_property_readonly("path", [](const MarkerDetector& d) { return d.options().path; })
      .def_property_readonly("tracking", [](const MarkerDetector& d) { return d.options().tracking; })
      .def_property_readonly("keep_threshold",
                             [](const MarkerDetector& d) { return d.options().keepThreshold; })
      .def_property_readonly("update_threshold",
                             [](const MarkerDetector& d) { return d.options().updateThreshold; })
      .def_property_readonly("focal_length_in_widths",
                             [](const MarkerDetector& d) { return d.options().focalLengthInWidths; })
      .def_property_readonly("marker_side",
                             [](const MarkerDetector& d) { return d.options().markerSide; })
      .def_property_readonly("corner_refinement",
                             [](const MarkerDetector& d) { return d.options().cornerRefinement; })
      .def_property_readonly("pose_selection",
                             [](const MarkerDetector& d) { return d.options().poseSelection; })
      .def_property_readonly("parallel_binarisation",
                             [](const MarkerDetector& d) { return d.options().parallelBinarisation; })
      .def_property_readonly("max_relative_reprojection_error",
                             [](const MarkerDetector& d) {
                               return d.options().maxRelativeReprojectionError;
                             })
      .def_property_readonly("min_marker_side",
                             [](const MarkerDetector& d) { return d.options().minMarkerSide; });
}

}  // namespace pemko::python

// Runs once at import. The name must match the extension module's file name, since Python looks up
// an init function derived from it.
PYBIND11_MODULE(pemko, m) {
  m.doc() = "pemko: square fiducial markers in camera frames, their identity and their pose.";
  m.attr("__version__") = PEMKO_VERSION;
  // The library raises OpenCV's errors only for what it was given: frames and options it refuses.
  py::register_exception_translator([](std::exception_ptr error) {
    // Only cv::Exception is caught. Any other exception leaves the lambda again, which is how
    // pybind11 passes it on to the next translator, so py::value_error and standard exceptions
    // keep their usual mapping.
    try {
      if (error) std::rethrow_exception(error);
    } catch (const cv::Exception& e) {
      // `err` is the bare message; what() would add OpenCV's source file, line and error code.
      PyErr_SetString(PyExc_ValueError, e.err.c_str());
    }
  });
  // Types first: BindDetector's default arguments need the enums registered here.
  pemko::python::BindTypes(m);
  pemko::python::BindDetector(m);
  m.def(
      "marker_image",
      [](int id, int side, int margin) {
        const cv::Mat picture = pemko::markerImage(id, side, margin);
        // An empty picture is the library's only sign of refusal, so it becomes an error here.
        // With margin 2 the picture is 9 + 2 x 2 = 13 cells across: side 130 gives 10 pixels a
        // cell, side 12 is refused.
        if (picture.empty()) {
          throw py::value_error("pemko: marker ids are 0 to 7, margins 0 cells or more, and sides "
                                "from one pixel a cell (9 + 2 x margin cells) to 32768 pixels");
        }
        // Copied because `picture` releases its pixels when the lambda returns.
        return pemko::python::ArrayFrom(picture);
      },
      py::arg("id"), py::arg("side"), py::arg("margin") = 2,
      "The printable picture of a marker: side x side uint8, a white margin of `margin` cells "
      "around the 9 x 9 cells of the black square.");
}
