// A quad's corner numbers and its outline in the colours of its category.
#include <opencv2/imgproc/imgproc_c.h>

#include "pemko.h"

namespace pemko {

namespace {

// Blue, green, red.
const CvScalar kGreen = cvScalar(0, 255, 0, 0);
const CvScalar kYellow = cvScalar(0, 255, 255, 0);
const CvScalar kOrange = cvScalar(0, 165, 255, 0);
const CvScalar kPurple = cvScalar(100, 50, 150, 0);
const CvScalar kRed = cvScalar(0, 0, 255, 0);

void Line(void* image, const CvPoint* points, int from, int to, const CvScalar& color) {
  cvLine(image, points[from], points[to], color, 1, 8, 0);
}

}  // namespace

void Quad::DrawQuad(void* image) {
  CvPoint points[4];
  for (int k = 0; k < 4; ++k) {
    points[k] = cvPoint(cvRound(corners[k].point.x), cvRound(corners[k].point.y));
  }

  CvFont font;
  cvInitFont(&font, CV_FONT_HERSHEY_SIMPLEX, 1.0, 1.0, 0, 1, 8);
  const char* const labels[4] = {"0", "1", "2", "3"};
  for (int k = 0; k < 4; ++k) cvPutText(image, labels[k], points[k], &font, kRed);

  // Partial edges are the closing edge 3-0 and, with two of them, the first edge 0-1 as well.
  switch (quality.category) {
    case QUAD_RESERVED:
    case QUAD_COMPLETE:
      Line(image, points, 0, 1, kGreen);
      Line(image, points, 0, 2, kGreen);
      Line(image, points, 0, 3, kGreen);
      Line(image, points, 1, 2, kGreen);
      Line(image, points, 1, 3, kGreen);
      Line(image, points, 2, 3, kGreen);
      break;
    case QUAD_ONE_PARTIAL_EDGE:
      Line(image, points, 0, 1, kYellow);
      Line(image, points, 1, 2, kYellow);
      Line(image, points, 2, 3, kYellow);
      Line(image, points, 3, 0, kOrange);
      break;
    case QUAD_TWO_PARTIAL_EDGES:
      Line(image, points, 0, 1, kPurple);
      Line(image, points, 1, 2, kRed);
      Line(image, points, 2, 3, kRed);
      Line(image, points, 3, 0, kPurple);
      break;
    default:
      break;
  }
}

}  // namespace pemko
