// MarkerDetector: the frame made BGR, the detector re-targeted when the size changes, one
// detection or tracking call, and the markers returned as values.
#include <opencv2/core.hpp>

#include <cmath>
#include <string>

#include "api/detection_values.h"
#include "api/frame_input.h"
#include "detector/frame_limits.h"
#include "draw/marker_overlay.h"
#include "pemko.h"
#include "pemko/detector.hpp"

namespace pemko {

namespace {

// The segment thresholds in pixels, at every frame size: those of SetResolutionAndFOV for
// 1280 x 720, where the segment path was tuned.
constexpr double kMaxSegmentDeviation = 8.0;
constexpr double kShortSegmentLength = 16.0;

// Any quad whose four edges are at least the marker side long and whose corners are not too
// sharp encloses more than half its square.
double MinQuadArea(double minMarkerSide) { return 0.5 * minMarkerSide * minMarkerSide; }

// Runs before the detector is given any setting, and a failed check throws out of the constructor.
// Negative values of minMarkerSide and maxRelativeReprojectionError pass: the first is raised to
// the detector's own floor for edge lengths, the second turns the fit test off.
void CheckOptions(const Options& o) {
  // Infinity would pass the comparison with zero, so finiteness is tested as well.
  CV_Check(o.focalLengthInWidths, std::isfinite(o.focalLengthInWidths) && o.focalLengthInWidths > 0,
           "pemko: focalLengthInWidths must be positive");
  CV_Check(o.markerSide, std::isfinite(o.markerSide) && o.markerSide >= 0,
           "pemko: markerSide must be 0 or positive");
  CV_Check(o.minMarkerSide, std::isfinite(o.minMarkerSide), "pemko: minMarkerSide must be finite");
  CV_Check(o.maxRelativeReprojectionError, std::isfinite(o.maxRelativeReprojectionError),
           "pemko: maxRelativeReprojectionError must be finite");
  CV_Check(o.keepThreshold, std::isfinite(o.keepThreshold) && std::isfinite(o.updateThreshold),
           "pemko: the tracking thresholds must be finite");
}

// The modulo closes the outline, so the edge from corner 3 back to corner 0 counts too. Corners of
// a 40 x 20 rectangle give (40 + 20 + 40 + 20) / 4 = 30.
double MeanEdge(const Detection& detection) {
  double sum = 0;
  for (int k = 0; k < 4; ++k) {
    sum += cv::norm(detection.corners[(k + 1) % 4] - detection.corners[k]);
  }
  return sum / 4;
}

}  // namespace

// Binds one detector to the frame size it was last set up for. Detect does that set-up, and Draw
// and Projection then use the camera it left behind, so they belong to the last size detected on.
class MarkerDetector::Impl {
 public:
  explicit Impl(const Options& options) : options_(options) {
    CheckOptions(options);
    // The detector takes or refuses the calibration now as it will at every frame size.
    const cv::Matx33d& k = options.cameraMatrix;
    // An empty calibratedSize means no calibration: cameraMatrix is then not read and
    // focalLengthInWidths alone makes the camera. The intrinsics set here serve as the check;
    // Retarget replaces them at the first frame.
    if (!options.calibratedSize.empty() &&
        !detector_.SetCameraIntrinsics(k(0, 0), k(1, 1), k(0, 2), k(1, 2),
                                       options.distortionCoeffs)) {
      CV_Error(cv::Error::StsBadArg,
               "pemko: a calibration needs positive finite focal lengths, a finite principal "
               "point and 0, 4, 5, 8, 12 or 14 finite distortion coefficients");
    }
    detector_.SetPoseSelection(options.poseSelection);
    detector_.SetParallelBinarisation(options.parallelBinarisation);
    detector_.SetCornerRefinement(options.cornerRefinement);
  }

  const Options& options() const { return options_; }
  cv::Size frameSize() const { return size_; }

  std::vector<Detection> Detect(cv::InputArray frame) {
    cv::Mat bgr = detail::BgrFrame(frame, conversion_);
    Retarget(bgr.size());
    // Only a header over the pixels of bgr, which has to stay alive until the detection call
    // returns.
    IplImage image = cvIplImage(bgr);
    const bool useSegments = options_.path == QuadPath::Segments;
    if (options_.tracking) {
      detector_.DetectTrackMarkers(&image, useSegments, options_.keepThreshold,
                                   options_.updateThreshold, false);
    } else {
      detector_.DetectMarkers(&image, useSegments, false);
    }
    std::vector<Detection> detections;
    for (const Marker& marker : *detector_.GetAllMarkers()) {
      const Detection detection = detail::DetectionFromMarker(marker, UnitsPerModelUnit());
      // A marker that fails the test is left out of the result only; the detector's own list is
      // not changed here.
      if (FitsASquare(detection)) detections.push_back(detection);
    }
    return detections;
  }

  void Draw(cv::InputOutputArray frame, const std::vector<Detection>& detections) const {
    // The matrix shares the caller's pixels, so the overlay lands in the frame passed in.
    cv::Mat image = frame.getMat();
    CvMat target = cvMat(image);
    for (const Detection& detection : detections) {
      CvPoint2D32f corners[4];
      for (int k = 0; k < 4; ++k) corners[k] = cvPoint2D32f(detection.corners[k].x, detection.corners[k].y);
      // The C matrix headers below need writable pointers, hence local copies of the const
      // detection's vectors.
      cv::Vec3d rvec = detection.rvec;
      // Undoes the scaling applied in Detect, so that the overlay gets its translation in model
      // units.
      cv::Vec3d tvec = detection.tvec / UnitsPerModelUnit();
      CvMat rotation = cvMat(3, 1, CV_64FC1, rvec.val);
      CvMat translation = cvMat(3, 1, CV_64FC1, tvec.val);
      detail::DrawMarkerOverlay(&target,
                                {detection.id, static_cast<int>(detection.state),
                                 detection.trackingDistance, corners, &rotation, &translation},
                                detector_.GetCameraMatrix(), detector_.GetDistortionCoeffs());
    }
  }

  std::array<double, 16> Projection(double zNear, double zFar) const {
    std::array<double, 16> m{};
    // Until a first frame has been accepted there is no size, and the matrix stays all zeros.
    if (!size_.empty()) {
      detector_.GetPixelCentredProjection(m.data(), static_cast<float>(zNear),
                                          static_cast<float>(zFar));
    }
    return m;
  }

 private:
  // A new size gives a new camera and new working images; markers tracked at the old size go.
  void Retarget(cv::Size size) {
    // The early return also keeps tracking alive: SetResolutionAndLimits clears the marker list,
    // so running it on every frame would leave nothing to track.
    if (size == size_) return;
    // Tested before the detector is touched: a refused frame throws with the previous size, camera
    // and tracked markers intact, whereas SetResolutionAndLimits would forget its resolution
    // without raising an error.
    if (!detail::IsAcceptedFrame(size.width, size.height, options_.focalLengthInWidths)) {
      CV_Error(cv::Error::StsBadSize, "pemko: frames are at most " +
                                          std::to_string(Detector::MaxFrameSide) +
                                          " pixels wide and high, and " +
                                          std::to_string(Detector::MaxFramePixels) + " in all");
    }
    // The limits are plain pixels at every frame size. A minMarkerSide of 20 gives a least area of
    // 0.5 * 20 * 20 = 200.
    detector_.SetResolutionAndLimits(size.width, size.height, options_.focalLengthInWidths,
                                     MinQuadArea(options_.minMarkerSide), options_.minMarkerSide,
                                     kMaxSegmentDeviation, kShortSegmentLength);
    // Has to follow the call above, which installs the focal factor's camera with zero distortion.
    if (!options_.calibratedSize.empty()) SetCalibratedCamera(size);
    size_ = size;
  }

  // Resizing maps pixel centre x to (x + 0.5) * scale - 0.5; focal lengths scale plainly, and
  // distortion, given in normalised coordinates, stays.
  void SetCalibratedCamera(cv::Size size) {
    // From 1280 x 720 to 640 x 360 both scales are 0.5, and a principal point at x = 639.5 moves
    // to 640 * 0.5 - 0.5 = 319.5, still the middle of the row. The divisors are positive because
    // calibratedSize is not empty here.
    const double sx = static_cast<double>(size.width) / options_.calibratedSize.width;
    const double sy = static_cast<double>(size.height) / options_.calibratedSize.height;
    const cv::Matx33d& k = options_.cameraMatrix;
    detector_.SetCameraIntrinsics(k(0, 0) * sx, k(1, 1) * sy, (k(0, 2) + 0.5) * sx - 0.5,
                                  (k(1, 2) + 0.5) * sy - 0.5, options_.distortionCoeffs);
  }

  // The permitted error grows with the marker's size in the image: with a limit of 0.05 and a mean
  // edge of 40 pixels, errors up to 2 pass. A NaN error fails the comparison and drops the marker.
  // Any pose selection other than POSE_BEST_FIT, or a limit of 0 or less, lets everything through.
  bool FitsASquare(const Detection& detection) const {
    const double limit = options_.maxRelativeReprojectionError;
    if (options_.poseSelection != POSE_BEST_FIT || limit <= 0) return true;
    return detection.reprojectionError <= limit * MeanEdge(detection);
  }

  // A markerSide of 0 means the size is unknown and gives 1, which leaves translations in model
  // units. Detect and Draw must use the same factor, as one undoes the other.
  double UnitsPerModelUnit() const {
    return options_.markerSide > 0 ? options_.markerSide / Marker::MarkerScale : 1.0;
  }

  Options options_;
  Detector detector_;
  cv::Size size_;
  // Holds the converted pixels of grey and BGRA frames between calls, so that frames of one size
  // reuse the memory. BGR frames bypass it.
  cv::Mat conversion_;
};

MarkerDetector::MarkerDetector() : MarkerDetector(Options()) {}

MarkerDetector::MarkerDetector(const Options& options)
    : impl_(std::make_unique<Impl>(options)) {}

// Defaulted here, after Impl is defined, because destroying the held Impl needs the complete type.
MarkerDetector::~MarkerDetector() = default;
// The source is left without an Impl, so it may only be destroyed or assigned to afterwards; its
// other methods would dereference null.
MarkerDetector::MarkerDetector(MarkerDetector&&) noexcept = default;
MarkerDetector& MarkerDetector::operator=(MarkerDetector&&) noexcept = default;

const Options& MarkerDetector::options() const { return impl_->options(); }

std::vector<Detection> MarkerDetector::detect(cv::InputArray frame) { return impl_->Detect(frame); }

void MarkerDetector::draw(cv::InputOutputArray frame,
                          const std::vector<Detection>& detections) const {
  impl_->Draw(frame, detections);
}

std::array<double, 16> MarkerDetector::projection(double zNear, double zFar) const {
  return impl_->Projection(zNear, zFar);
}

cv::Size MarkerDetector::frameSize() const { return impl_->frameSize(); }

}  // namespace pemko
