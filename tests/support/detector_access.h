// A look at a detector's private members for the unit tests, without a hook in the public
// header. Test and benchmark code only.
#ifndef PEMKO_DETECTOR_DETECTOR_ACCESS_H
#define PEMKO_DETECTOR_DETECTOR_ACCESS_H

#include <opencv2/core/core_c.h>

#include <vector>

#include "detector/candidates/candidates.h"
#include "pemko.h"

namespace pemko::detail {

// The detector's members as they stand, read-only.
struct DetectorInternals {
  const std::vector<Marker>& markers;
  double maxSegmentDeviation;
  double shortSegmentLength;
  double shortSegmentMergeAngle;
  double longSegmentMergeAngle;
  int codeCellSize;
  const CvMat& cameraMatrix;
  const float* cameraMatrixData;
  const CvMat& distortionCoeffs;
  const float* distortionCoeffsData;
  CvPoint imageSize;
  const CvMat* grayImage;
  const CvMat* binaryImage;
  const CvMemStorage* storage;
  const IplImage* codeImage;
  const CvPoint2D32f* codeCorners;
};

DetectorInternals Internals(const Detector& d);

// The marker list itself, so that a test can give a detector markers without a detection call.
std::vector<Marker>& MarkerList(Detector& d);

// The detector's own steps of code reading, called on `d`.
bool CheckOrientationValidityAndCorrect(const Detector& d, Detector::EdgeOrientation& top,
                                        Detector::EdgeOrientation& right,
                                        Detector::EdgeOrientation& bottom,
                                        Detector::EdgeOrientation& left);
int ReadCodeAndCheckValidity(const Detector& d, bool grid[5][5], Detector::EdgeOrientation top);

// The settings a detection call on `d` would start with.
CandidateSearchSettings CandidateSettings(const Detector& d);

// The detector's candidate search on one frame (an IplImage*, 8-bit BGR, of its size), as a
// detection call runs it. The quads live in the detector's storage, which this call clears
// first: they stay valid until the next call or detection.
const CvSeq* QuadsInImage(Detector& d, void* image, bool useSegments);

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_DETECTOR_ACCESS_H
