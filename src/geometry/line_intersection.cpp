// Intersections of two infinite lines, each written as A x + B y = C.
#include <cstdint>

#include "pemko.h"

namespace pemko {

// 128-bit integers, a GCC and Clang extension.
__extension__ typedef __int128 Int128;

// The coefficients are exact integers. C grows with the square of the coordinates and the
// numerators with their cube, which overflows 32 bits for long lines a thousand pixels from the
// origin and 64 bits for coordinates of magnitude beyond 800000; in 128 bits they stay exact for
// every int.
bool LineIntersection(const CvPoint* p1, const CvPoint* p2, const CvPoint* q1,
                      const CvPoint* q2, CvPoint2D32f* out) {
  const Int128 a1 = Int128{p2->y} - p1->y;
  const Int128 b1 = Int128{p1->x} - p2->x;
  const Int128 c1 = a1 * p1->x + b1 * p1->y;
  const Int128 a2 = Int128{q2->y} - q1->y;
  const Int128 b2 = Int128{q1->x} - q2->x;
  const Int128 c2 = a2 * q1->x + b2 * q1->y;

  const Int128 det = a1 * b2 - a2 * b1;
  if (det == 0) return false;

  const float detSingle = static_cast<float>(det);
  const Int128 nx = b2 * c1 - b1 * c2;
  const Int128 ny = a1 * c2 - a2 * c1;
  out->x = static_cast<float>(static_cast<double>(nx) / detSingle);
  out->y = static_cast<float>(static_cast<double>(ny) / detSingle);
  return true;
}

// The line through pt and pt + 20 dir, in the same form as above. Coefficients and det are kept
// in T; only the final quotients are formed in double.
template <typename T>
bool LineByVectorsIntersection(const cv::Point_<T>& dir1, const cv::Point_<T>& pt1,
                               const cv::Point_<T>& dir2, const cv::Point_<T>& pt2,
                               cv::Point_<T>& out) {
  const T a1 = T(20) * dir1.y;
  const T b1 = T(-20) * dir1.x;
  const T c1 = a1 * pt1.x + b1 * pt1.y;
  const T a2 = T(20) * dir2.y;
  const T b2 = T(-20) * dir2.x;
  const T c2 = a2 * pt2.x + b2 * pt2.y;

  const T det = a1 * b2 - b1 * a2;
  if (det == T(0)) {
    out = cv::Point_<T>(T(0), T(0));
    return false;
  }
  out.x = static_cast<T>((static_cast<double>(b2) * c1 - static_cast<double>(b1) * c2) / det);
  out.y = static_cast<T>((static_cast<double>(a1) * c2 - static_cast<double>(a2) * c1) / det);
  return true;
}

template PEMKO_API bool LineByVectorsIntersection<float>(const cv::Point_<float>&,
                                                         const cv::Point_<float>&,
                                                         const cv::Point_<float>&,
                                                         const cv::Point_<float>&,
                                                         cv::Point_<float>&);

}  // namespace pemko
