// pemko::MarkerDetector: the library's detection pipeline behind value types and cv::Mat frames.
//
//   pemko::MarkerDetector detector;                     // one per camera
//   for (const pemko::Detection& d : detector.detect(frame)) use(d.id, d.corners, d.rvec, d.tvec);
//
// Conventions (the same as pemko.h's)
// -----------------------------------
// * Frames are 8-bit cv::Mat images: grey (CV_8UC1), BGR (CV_8UC3) or BGRA (CV_8UC4), of any
//   size; a frame of a new size re-targets the detector by itself.
// * Image coordinates are pixels, x to the right, y down, (0, 0) the centre of the top-left pixel.
// * Corner order follows the upright code: corner 0 is its top-right corner, corners 1, 2, 3
//   follow clockwise on the image (bottom-right, bottom-left, top-left).
// * Poses map the marker model to the camera frame (OpenCV's axes: x right, y down, z forward).
//   The model is the black square centred on the origin of the plane z = 0, model x running from
//   the upright code's right side to its left, y from its top to its bottom, z out of the face.
//   Translations are in metres when Options::markerSide is set, otherwise in fifths of the
//   marker's side (the model units of pemko.h).
// * 4 x 4 matrices are 16 doubles in column-major (OpenGL) order, m[4 * column + row]; the
//   model-view matrix is in OpenGL's eye axes (x right, y up, z backward), rvec and tvec in
//   OpenCV's.
// * Errors: frames of another type, an empty frame, a frame larger than Detector::MaxFrameSide
//   and options out of range raise cv::Exception (OpenCV's error mechanism, as OpenCV's own
//   functions do); nothing else throws.
// * Threads: a MarkerDetector runs on the caller's thread and starts none. Each object is used
//   by one thread at a time; different objects may detect on different threads at once. The
//   smallest marker side is shared by the whole process: MarkerDetectors that detect at the same
//   time must agree on it (they do with the default).
#ifndef PEMKO_DETECTOR_HPP
#define PEMKO_DETECTOR_HPP

#include <opencv2/core.hpp>

#include <array>
#include <memory>
#include <vector>

#include "pemko.h"

namespace pemko {

// How a marker came to be in the current frame.
enum class TrackingState : int {
  Decoded = 0,  // read from its code in this frame
  Kept = 1,     // carried over from the previous frame; corners and pose unchanged
  Updated = 2,  // carried over from the previous frame; corners and pose from this frame
};

enum class QuadPath : int {
  Approximation = 0,  // each contour simplified to a polygon: fast, the best corners
  Segments = 1,       // contours split into straight segments: also finds markers with one
                      // partly hidden edge or one hidden corner
};

struct Options {
  // Which quad finder runs on the contours of the frame.
  QuadPath path = QuadPath::Approximation;
  // Offer each new quad first to the markers of the previous frame: a quad near one that still
  // shows its code (one cell of the 25 may read wrongly) carries it over with its id and a pose
  // steered by the previous one. Off, every frame is detected on its own and the results depend
  // on that frame alone.
  bool tracking = false;
  // Tracking: below this relative displacement (sum of corner distances over the outline length)
  // a previous marker is taken as unmoved and keeps its corners and pose.
  double keepThreshold = 0.03;
  // Tracking: from keepThreshold up to this displacement the previous marker takes the new
  // corners and its pose is solved again from the old one; beyond it the quad is decoded.
  double updateThreshold = 0.2;
  // The camera when it is not calibrated: square pixels, principal point at the image centre, no
  // distortion, and this focal length in image widths (0.86: a horizontal field of view of
  // about 60 degrees).
  double focalLengthInWidths = 0.86;
  // A calibrated camera, as cv::calibrateCamera gives it for frames of calibratedSize: the
  // camera matrix (fx, 0, cx / 0, fy, cy / 0, 0, 1, pixels) and OpenCV's distortion coefficients
  // (none, 4, 5, 8, 12 or 14). Frames of another size take it scaled by the ratio of the sizes,
  // as when the camera's frames are resized. An empty calibratedSize: the camera above.
  cv::Matx33d cameraMatrix = cv::Matx33d::eye();
  std::vector<double> distortionCoeffs;
  cv::Size calibratedSize;
  // Side of the printed black square in metres; when positive, translations are in metres.
  // 0 gives translations in fifths of the side.
  double markerSide = 0.0;
  // Refine the corners of every decoded or moved marker to sub-pixel accuracy on the grey frame
  // before its pose is solved (codes are still read under the contour's corners). Off gives the
  // contour's corners, which lie about half a pixel inside the true outline.
  bool cornerRefinement = true;
  // How each marker's pose is chosen from its corners (see PoseSelection in pemko.h): the pose
  // that fits them best unless set.
  PoseSelection poseSelection = POSE_BEST_FIT;
  // Binarise in bands of rows on OpenCV's thread pool instead of on the caller's thread; the
  // results are the same. Off: the detector starts no thread.
  bool parallelBinarisation = false;
  // With POSE_BEST_FIT, markers whose pose reprojects onto their corners worse (RMS) than this
  // fraction of their mean edge are dropped: no square at any pose makes such a quad, which is a
  // pattern of the scene that happens to read as a code (one measured at 0.05). True markers of
  // 20-40 pixels, tilted up to 50 degrees, blurred and noisy, stay under 0.03 with corner
  // refinement and under 0.037 without. 0 keeps every marker.
  double maxRelativeReprojectionError = 0.04;
  // Smallest side in pixels of a marker's black square on the image, whatever the frame size.
  // Quads with a shorter edge, or enclosing less than its square, are not decoded.
  double minMarkerSide = 10.0;
};

struct Detection {
  int id = -1;  // 0..7
  std::array<cv::Point2f, 4> corners;  // image corners of the black square, in corner order
  cv::Vec3d rvec;                      // Rodrigues vector, model to camera
  cv::Vec3d tvec;                      // camera frame; metres or fifths of the side (above)
  // The pose for OpenGL, column-major: [R | t] turned into OpenGL's eye axes (y up, z backward;
  // rows 1 and 2 of OpenCV's negated), to draw with projection().
  std::array<double, 16> modelView{};
  double reprojectionError = 0;        // RMS distance of the projected model corners, pixels
  TrackingState state = TrackingState::Decoded;
  double trackingDistance = 0;  // relative displacement of the last tracking match

  // The square's other planar pose: from four corners a plane seen nearly face-on can be tilted
  // either way. Its error close to reprojectionError (within 0.1 px, say) marks an ambiguous
  // view. NaN with POSE_UPRIGHT_JITTER, which does not solve it.
  cv::Vec3d alternativeRvec;
  cv::Vec3d alternativeTvec;
  double alternativeReprojectionError = 0;
};

class MarkerDetector {
 public:
  PEMKO_API MarkerDetector();
  PEMKO_API explicit MarkerDetector(const Options& options);
  PEMKO_API ~MarkerDetector();
  PEMKO_API MarkerDetector(MarkerDetector&&) noexcept;
  PEMKO_API MarkerDetector& operator=(MarkerDetector&&) noexcept;
  MarkerDetector(const MarkerDetector&) = delete;
  MarkerDetector& operator=(const MarkerDetector&) = delete;

  PEMKO_API const Options& options() const;

  // The markers of one frame, in the order their quads were found.
  PEMKO_API std::vector<Detection> detect(cv::InputArray frame);

  // Draws each detection as a cube standing on the marker, its axes (x blue, y green, z red)
  // and its id; the cube is white for a decoded marker, yellow-green when kept, blue when
  // updated. `frame` is a frame of the size last detected in, of any type detect takes.
  PEMKO_API void draw(cv::InputOutputArray frame, const std::vector<Detection>& detections) const;

  // The OpenGL projection of the camera for the size of the last frame, column-major; all zeros
  // before the first frame. With Detection::modelView it draws a marker's square onto its
  // corners (principal point on the pixel centre), in glFrustum's depth range: glDepthFunc(
  // GL_LESS) and glClearDepth(1), OpenGL's defaults.
  PEMKO_API std::array<double, 16> projection(double zNear, double zFar) const;

  // The frame size the detector is set up for; empty before the first frame.
  PEMKO_API cv::Size frameSize() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// The printable picture of marker `id` (0..7): a sidePixels x sidePixels 8-bit grey image, the
// 9 x 9 cells of the black square inside a white margin of `marginCells` cells (13 cells across
// with the default 2). Crisp when the side is a whole number of cells; otherwise cell edges that
// fall between pixels take the grey of the area they cover. Empty for an unknown id, a negative
// margin, or a side under one pixel a cell or over 32768.
PEMKO_API cv::Mat markerImage(int id, int sidePixels, int marginCells = 2);

}  // namespace pemko

#endif  // PEMKO_DETECTOR_HPP
