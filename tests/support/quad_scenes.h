// Square outlines with an interrupted edge or a hidden corner, as contours, for the tests of
// quad scoring and quad assembly.
#ifndef PEMKO_TESTS_SUPPORT_QUAD_SCENES_H
#define PEMKO_TESTS_SUPPORT_QUAD_SCENES_H

#include <opencv2/core/core_c.h>

#include <vector>

#include "support/contour_fixture.h"

namespace pemko::test {

// A closed polygon traced as a contour, with the contour index of each of its vertices.
struct PolygonContour {
  CvSeq* contour = nullptr;
  std::vector<CvPoint> vertices;
  std::vector<int> index;  // index[k]: contour index of vertices[k]

  CvPoint2D32f Point(int k) const {
    return {static_cast<float>(vertices[k].x), static_cast<float>(vertices[k].y)};
  }
  // The segment list that breaks the contour at the given vertices.
  std::vector<int> Breakpoints(const std::vector<int>& vertexNumbers) const {
    std::vector<int> breakpoints;
    for (int k : vertexNumbers) breakpoints.push_back(index[k]);
    return breakpoints;
  }
};

inline PolygonContour TracePolygon(ContourFixture& fixture, const std::vector<CvPoint>& vertices) {
  PolygonContour polygon;
  polygon.vertices = vertices;
  polygon.contour = fixture.MakeContour(PolygonOutline(vertices, &polygon.index));
  return polygon;
}

// The square (10,10)-(110,110) whose closing edge, from corner 3 (10,110) up to corner 0
// (10,10), is interrupted between e1 (10,80) and e2 (10,40), where the contour bends round a
// notch. The contour starts at e2.
struct OccludedEdgeSquare {
  enum Vertex { kE2, kC0, kC1, kC2, kC3, kE1, kNotch1, kNotch2 };
  static std::vector<CvPoint> Vertices() {
    return {{10, 40}, {10, 10}, {110, 10}, {110, 110}, {10, 110}, {10, 80}, {30, 80}, {30, 40}};
  }
};

// The square (10,10)-(110,110) with its corner (10,10) cut off by the line from z (10,10+h)
// to e (10+w,10): e lies on the edge to corner q1 (110,10), z on the edge from q3 (10,110).
// The contour runs e, q1, q2, q3, z and starts at e.
struct HiddenCornerSquare {
  enum Vertex { kE, kQ1, kQ2, kQ3, kZ };
  static std::vector<CvPoint> Vertices(int w = 30, int h = 30, CvPoint offset = {0, 0}) {
    const int x = offset.x, y = offset.y;
    return {{x + 10 + w, y + 10}, {x + 110, y + 10}, {x + 110, y + 110}, {x + 10, y + 110},
            {x + 10, y + 10 + h}};
  }
};

}  // namespace pemko::test

#endif  // PEMKO_TESTS_SUPPORT_QUAD_SCENES_H
