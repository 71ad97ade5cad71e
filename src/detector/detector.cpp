/*
 * Sets up, copies and releases what detection works on: the grey and binary frames, the code image
 * with its corners, and the OpenCV storage. The constructors store the thresholds, point the two
 * calibration headers at the detector's own arrays, then allocate under a guard that undoes the
 * work if a step throws. Detection takes a null grey frame to mean that no resolution is set, so
 * the two frames are created and dropped as a pair. Copying and assigning take over settings,
 * calibration and markers but allocate separate images, so detectors do not share buffers.
 */
#include <opencv2/core/core_c.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "common/release_on_failure.h"
#include "detector/camera_model.h"
#include "detector/frame_limits.h"
#include "detector/workspace.h"
#include "pemko.h"

namespace pemko {

namespace {

// The rectified code image is nine cells wide and high: the code's 5 x 5 cells and a two-cell
// frame around them.
constexpr int kCodeImageCells = 9;
constexpr int kDefaultCodeCellSize = 10;
constexpr double kDefaultShortSegmentMergeAngle = 45.0;
constexpr double kDefaultLongSegmentMergeAngle = 15.0;

// The sizing constructor's thresholds for each whole multiple of 720 rows.
constexpr double kMaxSegmentDeviationPer720Rows = 8.0;
constexpr double kShortSegmentLengthPer720Rows = 16.0;
constexpr double kMinQuadAreaPer720Rows = 3200.0;
constexpr double kMinQuadEdgeLengthPer720Rows = 56.0;

// The integer division makes the factor rise in steps: 1080 rows give 1 and a minimum quad area of
// 3200, 1440 rows give 2 and 6400, and fewer than 720 rows give 0, which turns all four scaled
// thresholds to zero.
double WholeMultiplesOf720Rows(int height) { return static_cast<double>(height / 720); }

// cvCreateImage, without losing the header when OpenCV refuses the size or cannot allocate the
// pixels (its own call does not release the header it made then).
IplImage* CreateImage(CvSize size, int depth, int channels) {
  // The header must come from cvAlloc, because cvReleaseImage later frees it with cvFree.
  void* header = cvAlloc(sizeof(IplImage));
  detail::ReleaseOnFailure release([&header] { cvFree(&header); });
  IplImage* image = cvInitImageHeader(static_cast<IplImage*>(header), size, depth, channels);
  cvCreateData(image);
  release.Keep();
  return image;
}

}  // namespace

// Leaves the detector without frames: a detection call then clears the markers and returns early,
// until a resolution creates the working images.
Detector::Detector()
    : maxSegmentDeviation(0.0),
      shortSegmentLength(0.0),
      shortSegmentMergeAngle(kDefaultShortSegmentMergeAngle),
      longSegmentMergeAngle(kDefaultLongSegmentMergeAngle),
      codeCellSize(kDefaultCodeCellSize),
      parallelBinarisation(false),
      cameraMatrixData(),
      distortionCoeffsData(),
      imageSize(cvPoint(0, 0)),
      grayImage(nullptr),
      binaryImage(nullptr),
      storage(nullptr),
      codeImage(nullptr),
      poseSelection(POSE_BEST_FIT),
      workspace(std::make_unique<detail::Workspace>()),
      cornerRefinement(false) {
  // No camera model yet: zeros, under headers that already point at this detector's arrays.
  cameraMatrix = detail::CameraMatrixHeader(cameraMatrixData);
  distortionCoeffs = detail::DistortionHeader(distortionCoeffsData);
  // A destructor does not run for an object whose constructor throws, so this guard releases what
  // was already allocated. The pointers start out null, which lets ReleaseAll run after any step.
  detail::ReleaseOnFailure release([this] { ReleaseAll(); });
  storage = cvCreateMemStorage(0);
  CreateCodeImage(codeCellSize);
  release.Keep();
}

Detector::Detector(int width, int height, double fov)
    : Detector(width, height, fov, kMinQuadAreaPer720Rows * WholeMultiplesOf720Rows(height),
               kMinQuadEdgeLengthPer720Rows * WholeMultiplesOf720Rows(height),
               kMaxSegmentDeviationPer720Rows * WholeMultiplesOf720Rows(height),
               kShortSegmentLengthPer720Rows * WholeMultiplesOf720Rows(height),
               kDefaultCodeCellSize, kDefaultShortSegmentMergeAngle,
               kDefaultLongSegmentMergeAngle) {}

Detector::Detector(int width, int height, double fov, double minQuadArea, double minQuadEdgeLength,
                   double maxSegmentDeviation, double shortSegmentLength, int codeCellSize,
                   double shortSegmentMergeAngle, double longSegmentMergeAngle)
    : maxSegmentDeviation(maxSegmentDeviation),
      shortSegmentLength(shortSegmentLength),
      shortSegmentMergeAngle(shortSegmentMergeAngle),
      longSegmentMergeAngle(longSegmentMergeAngle),
      codeCellSize(codeCellSize),
      parallelBinarisation(false),
      cameraMatrixData(),
      distortionCoeffsData(),
      imageSize(cvPoint(0, 0)),
      grayImage(nullptr),
      binaryImage(nullptr),
      storage(nullptr),
      codeImage(nullptr),
      poseSelection(POSE_BEST_FIT),
      workspace(std::make_unique<detail::Workspace>()),
      cornerRefinement(false) {
  // These two are static members of Quad, so they are shared by all detectors: the latest
  // construction through here decides them, while the default constructor and copying leave them
  // alone.
  Quad::minQuadArea = minQuadArea;
  Quad::minQuadEdgeLength = minQuadEdgeLength;
  cameraMatrix = detail::CameraMatrixHeader(cameraMatrixData);
  distortionCoeffs = detail::DistortionHeader(distortionCoeffsData);
  detail::ReleaseOnFailure release([this] { ReleaseAll(); });
  storage = cvCreateMemStorage(0);
  CreateCodeImage(codeCellSize);
  // A refused frame leaves the detector as the default constructor does, not ready.
  if (detail::IsAcceptedFrame(width, height, fov)) {
    imageSize = cvPoint(width, height);
    SetCameraMatrix(width, height, fov);
    CreateWorkingImages(width, height);
  }
  release.Keep();
}

// The copy owns fresh images and storage of the same sizes; their pixels are rewritten by every
// detection call, so nothing of the source's is carried over but the markers.
Detector::Detector(const Detector& other)
    : markers(other.markers),
      maxSegmentDeviation(other.maxSegmentDeviation),
      shortSegmentLength(other.shortSegmentLength),
      shortSegmentMergeAngle(other.shortSegmentMergeAngle),
      longSegmentMergeAngle(other.longSegmentMergeAngle),
      codeCellSize(other.codeCellSize),
      parallelBinarisation(other.parallelBinarisation),
      imageSize(other.imageSize),
      grayImage(nullptr),
      binaryImage(nullptr),
      storage(nullptr),
      codeImage(nullptr),
      poseSelection(other.poseSelection),
      workspace(std::make_unique<detail::Workspace>()),
      cornerRefinement(other.cornerRefinement) {
  // Copying the CvMat headers alone would leave them pointing into the source detector, so the
  // values are copied and the headers built over this detector's own arrays.
  std::copy(other.cameraMatrixData, other.cameraMatrixData + 9, cameraMatrixData);
  std::copy(other.distortionCoeffsData, other.distortionCoeffsData + detail::kMaxDistortionCoeffs,
            distortionCoeffsData);
  cameraMatrix = detail::CameraMatrixHeader(cameraMatrixData);
  distortionCoeffs = detail::DistortionHeader(distortionCoeffsData, other.distortionCoeffs.cols);
  detail::ReleaseOnFailure release([this] { ReleaseAll(); });
  storage = cvCreateMemStorage(0);
  // The size comes from the source's grey frame; a source without one gives a copy that has no
  // frames either.
  if (other.grayImage) CreateWorkingImages(other.grayImage->cols, other.grayImage->rows);
  CreateCodeImage(codeCellSize);
  release.Keep();
}

Detector& Detector::operator=(const Detector& other) {
  // Without this check, ReleaseImages would drop the grey frame before its size is read below, and
  // self-assignment would lose the resolution.
  if (this == &other) return *this;
  markers = other.markers;
  maxSegmentDeviation = other.maxSegmentDeviation;
  shortSegmentLength = other.shortSegmentLength;
  shortSegmentMergeAngle = other.shortSegmentMergeAngle;
  longSegmentMergeAngle = other.longSegmentMergeAngle;
  codeCellSize = other.codeCellSize;
  parallelBinarisation = other.parallelBinarisation;
  std::copy(other.cameraMatrixData, other.cameraMatrixData + 9, cameraMatrixData);
  std::copy(other.distortionCoeffsData, other.distortionCoeffsData + detail::kMaxDistortionCoeffs,
            distortionCoeffsData);
  // The number of coefficients can differ between detectors, so this header is rebuilt. The camera
  // matrix header already points at this detector's array and stays valid.
  distortionCoeffs = detail::DistortionHeader(distortionCoeffsData, other.distortionCoeffs.cols);
  imageSize = other.imageSize;
  poseSelection = other.poseSelection;
  cornerRefinement = other.cornerRefinement;
  // The own storage stays: it is empty between detection calls and of the same default size.
  ReleaseImages();
  if (other.grayImage) CreateWorkingImages(other.grayImage->cols, other.grayImage->rows);
  // Relies on codeCellSize having been assigned above; it also sets codeCorners, which are
  // therefore not copied.
  CreateCodeImage(codeCellSize);
  return *this;
}

Detector::~Detector() { ReleaseAll(); }

unsigned int Detector::GetCountOfMarkersFound() const {
  return static_cast<unsigned int>(markers.size());
}

// The index is not checked and must be below GetCountOfMarkersFound(). The reference lasts only
// until the next detection call, which clears the vector.
const Marker& Detector::GetMarker(unsigned int i) const { return markers[i]; }

const std::vector<Marker>* Detector::GetAllMarkers() const { return &markers; }

void Detector::SetParallelBinarisation(bool enabled) { parallelBinarisation = enabled; }

bool Detector::GetParallelBinarisation() const { return parallelBinarisation; }

void Detector::SetPoseSelection(PoseSelection selection) { poseSelection = selection; }

PoseSelection Detector::GetPoseSelection() const { return poseSelection; }
// When on, markers get the refined corners, and quads near a previous marker are refined before
// being compared with it. When off, refined corners serve only the pose.
void Detector::SetCornerRefinement(bool refine) { cornerRefinement = refine; }

bool Detector::GetCornerRefinement() const { return cornerRefinement; }

void Detector::CreateWorkingImages(int width, int height) {
  // cvReleaseMat also nulls the pointer, so if the next allocation throws, a later release does
  // not free the old frame twice.
  if (grayImage) cvReleaseMat(&grayImage);
  grayImage = cvCreateMat(height, width, CV_8UC1);
  if (binaryImage) cvReleaseMat(&binaryImage);
  binaryImage = cvCreateMat(height, width, CV_8UC1);
}

// A cell size of 10 gives a side of 90. The largest that fits is 238609294; one more would make
// nine cells overflow int.
void Detector::CreateCodeImage(int cellSize) {
  // A side beyond int is asked for as the largest int, which OpenCV refuses like any image too
  // large to allocate.
  const int side = cellSize > std::numeric_limits<int>::max() / kCodeImageCells
                       ? std::numeric_limits<int>::max()
                       : kCodeImageCells * cellSize;
  if (codeImage) cvReleaseImage(&codeImage);
  codeImage = CreateImage(cvSize(side, side), IPL_DEPTH_8U, 1);
  const float s = static_cast<float>(side);
  // Clockwise from the top left, matching the order of the quad's corners: quad corner 1 lands at
  // the top right, (90, 0) for ten-pixel cells.
  codeCorners[0] = cvPoint2D32f(0, 0);
  codeCorners[1] = cvPoint2D32f(s, 0);
  codeCorners[2] = cvPoint2D32f(s, s);
  codeCorners[3] = cvPoint2D32f(0, s);
}

// The storage and code image stay, as they do not depend on the frame size. The null grey frame is
// what stops later detection calls early.
void Detector::ForgetResolution() {
  imageSize = cvPoint(0, 0);
  std::fill(cameraMatrixData, cameraMatrixData + 9, 0.0f);
  if (grayImage) cvReleaseMat(&grayImage);
  if (binaryImage) cvReleaseMat(&binaryImage);
}

void Detector::ReleaseAll() {
  if (storage) cvReleaseMemStorage(&storage);
  ReleaseImages();
}

// Kept apart from ReleaseAll because assignment replaces the images but keeps its storage. The
// pointers end up null, which marks the detector as having no resolution if no frames are created
// afterwards.
void Detector::ReleaseImages() {
  if (grayImage) cvReleaseMat(&grayImage);
  if (binaryImage) cvReleaseMat(&binaryImage);
  if (codeImage) cvReleaseImage(&codeImage);
}

}  // namespace pemko
