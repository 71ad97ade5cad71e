// The marker model and its matrix headers, shared by every pose solve, projection and overlay.
#ifndef PEMKO_MARKER_MODEL_POINTS_H
#define PEMKO_MARKER_MODEL_POINTS_H

#include <opencv2/core/core_c.h>
#include <opencv2/core/types.hpp>

namespace pemko {

// Twelve model points (x, y, z), h = MarkerScale / 2:
//   0-3   the marker square (-h,-h,0), (-h,+h,0), (+h,+h,0), (+h,-h,0), corner k of a marker
//   4-7   the same corners lifted to z = MarkerScale (top of the overlay cube)
//   8-11  the origin and the tips of the x, y and z axes, each MarkerScale long
extern float modelPoints[12][3];

// 4 x 1 CV_32FC3 over model points 0-3: the object points of every pose solve.
extern const CvMat markerObjectPoints;
// 12 x 1 CV_32FC3 over all twelve model points.
extern const CvMat overlayObjectPoints;
// 2 x 1 CV_32FC3 over (0, 0, 0) and (0, 0, MarkerScale): the origin and the z-axis tip.
extern const CvMat uprightCheckPoints;

// The marker square and the two upright test points again, for the library's own projections.
extern const cv::Point3f markerSquareCorners[4];
extern const cv::Point3f uprightAxisEnds[2];

}  // namespace pemko

#endif  // PEMKO_MARKER_MODEL_POINTS_H
