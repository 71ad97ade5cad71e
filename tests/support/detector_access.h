// A look at a detector's private members for the unit tests, without a hook in the public
// header. Test code only.
#ifndef PEMKO_DETECTOR_DETECTOR_ACCESS_H
#define PEMKO_DETECTOR_DETECTOR_ACCESS_H

#include <opencv2/core/core_c.h>

#include <vector>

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

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_DETECTOR_ACCESS_H
