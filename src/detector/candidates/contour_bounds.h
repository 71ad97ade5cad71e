// Cheap exact answers about a contour that the candidate search would otherwise get from costly
// OpenCV calls: most contours of a frame are small, and these let them go with a glance.
#ifndef PEMKO_DETECTOR_CANDIDATES_CONTOUR_BOUNDS_H
#define PEMKO_DETECTOR_CANDIDATES_CONTOUR_BOUNDS_H

#include <opencv2/core/core_c.h>

namespace pemko::detail {

// False when no polygon whose vertices are points of the contour (the contour itself included)
// can enclose more than `area`. Such a polygon lies in the contour's bounding box, between the
// centres of its extreme pixels, so it encloses at most (width - 1) x (height - 1); neither the
// contour nor a quadrilateral winds round any point twice. `contour` comes from cvFindContours
// with a CvContour header, which carries the box.
bool BoundingBoxCanHold(const CvSeq* contour, double area);
// The same test on the contour's box.
bool BoxCanHold(const CvRect& box, double area);

// cvArcLength(contour, CV_WHOLE_SEQ, 1), bit for bit. OpenCV sums the step lengths as floats
// into a double. The steps of a contour from cvFindContours are 1 or sqrt(2) long; every partial
// sum of such floats is a multiple of 2^-23 far below 2^30, so the double holds it exactly
// whatever the order, and counting the two kinds of step gives the same value. A contour with
// any other step is measured by cvArcLength itself.
double ClosedContourLength(const CvSeq* contour);

// The closed contour's length for the approximation's tolerance: ClosedContourLength where the
// build found it exact, cvArcLength otherwise.
double ContourPerimeter(const CvSeq* contour);

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_CANDIDATES_CONTOUR_BOUNDS_H
