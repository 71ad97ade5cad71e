// The candidate search in its plain form, every contour measured by OpenCV as the algorithm
// states it (cvContourArea or cvArcLength and cvApproxPoly on each one). The fast search skips
// work it can prove useless; it must give exactly these quads.
#ifndef PEMKO_TESTS_DETECTOR_CANDIDATE_QUADS_REFERENCE_H
#define PEMKO_TESTS_DETECTOR_CANDIDATE_QUADS_REFERENCE_H

#include <opencv2/core/core_c.h>

#include "detector/candidates/candidates.h"

namespace pemko::test {

CvSeq* ReferenceCandidateQuads(const IplImage* frame, CvMat* grayImage, CvMat* binaryImage,
                               CvMemStorage* storage,
                               const detail::CandidateSearchSettings& settings,
                               bool useSegments);

}  // namespace pemko::test

#endif  // PEMKO_TESTS_DETECTOR_CANDIDATE_QUADS_REFERENCE_H
