#include "detector/decoding/decoding.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <climits>

#include "detector/decoding/code_image_warp.h"

namespace pemko::detail {

namespace {

constexpr int kGridSize = 5;
constexpr int kFrameCells = 2;  // black ring of two cells around the code, not sampled
constexpr int kDarkMeanLimit = 127;
// Cells a tracked marker's code may show wrongly, as under motion blur, and still be that marker.
constexpr int kTrackedCellsMisread = 1;

#if PEMKO_FAST_WARP
// Our warp takes the 8-bit one-channel images that OpenCV's remap accepts.
bool FitsOwnWarp(const cv::Mat& image) {
  return image.type() == CV_8UC1 && image.cols < SHRT_MAX && image.rows < SHRT_MAX;
}
#endif

bool IsDarkCell(const IplImage* image, int x0, int y0, int cellSize) {
  // Compare the cell's pixel sum with the limit times its pixel count: the same answer as its
  // mean against the limit, with no rounding.
  long long sum = 0;
  for (int y = y0; y < y0 + cellSize; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(image->imageData + y * image->widthStep);
    for (int x = x0; x < x0 + cellSize; ++x) sum += row[x];
  }
  return sum <= static_cast<long long>(kDarkMeanLimit) * cellSize * cellSize;
}

// The two cells of the orientation cross next to an edge tell which arm of the upright code
// reaches it: the dark bottom arm, the light top arm (both cells light), or a side arm (outer
// light, inner dark); which side arm it is shows in a third cell off the edge's line.
Orientation EdgeFromCross(bool outerDark, bool innerDark, bool cueDark, Orientation ifCueDark,
                          Orientation ifCueLight) {
  if (outerDark) return Detector::ORIENTATION_BOTTOM;
  if (!innerDark) return Detector::ORIENTATION_TOP;
  return cueDark ? ifCueDark : ifCueLight;
}

// The code cell that grid cell (r, c) shows when the grid's top edge shows side `top` of the
// upright code.
bool CodeCellUnder(int id, int r, int c, Orientation top) {
  switch (top) {
    case Detector::ORIENTATION_TOP:
      return MarkerCodes[id][r][c];
    case Detector::ORIENTATION_BOTTOM:
      return MarkerCodes[id][4 - r][4 - c];
    case Detector::ORIENTATION_LEFT:
      return MarkerCodes[id][4 - c][r];
    case Detector::ORIENTATION_RIGHT:
      return MarkerCodes[id][c][4 - r];
  }
  return false;
}

}  // namespace

std::optional<GreyRange> WarpQuadToCodeImage(const CvArr* gray, const CvPoint2D32f quadPoints[4],
                                             IplImage* codeImage,
                                             const CvPoint2D32f codeCorners[4]) {
  // The transform lives on the stack: nothing to release whichever way the warp ends.
  cv::Matx33f transform;
  CvMat header = cvMat(3, 3, CV_32FC1, transform.val);
  cvGetPerspectiveTransform(quadPoints, codeCorners, &header);
#if PEMKO_FAST_WARP
  const cv::Mat src = cv::cvarrToMat(gray);
  cv::Mat dst = cv::cvarrToMat(codeImage);
  if (FitsOwnWarp(src) && FitsOwnWarp(dst)) return WarpPerspectiveBilinear(src, dst, transform);
#endif
  // Other images, and OpenCV's error for those it refuses.
  cvWarpPerspective(gray, codeImage, &header, CV_INTER_LINEAR + CV_WARP_FILL_OUTLIERS,
                    cvScalarAll(0));
  return std::nullopt;
}

void BinariseCodeImage(IplImage* codeImage) {
  double minValue = 0;
  double maxValue = 0;
  cvMinMaxLoc(codeImage, &minValue, &maxValue);
  cvThreshold(codeImage, codeImage, (minValue + maxValue) / 2, 255, CV_THRESH_BINARY);
}

void BinariseCodeImage(IplImage* codeImage, const GreyRange& range) {
  cvThreshold(codeImage, codeImage, (range.darkest + range.brightest) / 2.0, 255,
              CV_THRESH_BINARY);
}

void SampleCodeGrid(const IplImage* codeImage, int cellSize, bool grid[5][5]) {
  for (int r = 0; r < kGridSize; ++r) {
    for (int c = 0; c < kGridSize; ++c) {
      grid[r][c] = IsDarkCell(codeImage, (c + kFrameCells) * cellSize,
                              (r + kFrameCells) * cellSize, cellSize);
    }
  }
}

void ReadCodeGrid(const CvArr* gray, const CvPoint2D32f quadPoints[4], IplImage* codeImage,
                  const CvPoint2D32f codeCorners[4], int cellSize, bool grid[5][5]) {
  if (const std::optional<GreyRange> range =
          WarpQuadToCodeImage(gray, quadPoints, codeImage, codeCorners)) {
    BinariseCodeImage(codeImage, *range);
  } else {
    BinariseCodeImage(codeImage);
  }
  SampleCodeGrid(codeImage, cellSize, grid);
}

EdgeOrientations ReadEdgeOrientations(const bool grid[5][5]) {
  EdgeOrientations edges;
  edges.top = EdgeFromCross(grid[0][2], grid[1][2], grid[2][4], Detector::ORIENTATION_RIGHT,
                            Detector::ORIENTATION_LEFT);
  edges.right = EdgeFromCross(grid[2][4], grid[2][3], grid[0][2], Detector::ORIENTATION_LEFT,
                              Detector::ORIENTATION_RIGHT);
  edges.bottom = EdgeFromCross(grid[4][2], grid[3][2], grid[2][4], Detector::ORIENTATION_LEFT,
                               Detector::ORIENTATION_RIGHT);
  edges.left = EdgeFromCross(grid[2][0], grid[2][1], grid[0][2], Detector::ORIENTATION_RIGHT,
                             Detector::ORIENTATION_LEFT);
  return edges;
}

int CellsDifferingFromCode(const bool grid[5][5], int id, Orientation top) {
  int differing = 0;
  for (int r = 0; r < kGridSize; ++r) {
    for (int c = 0; c < kGridSize; ++c) differing += grid[r][c] != CodeCellUnder(id, r, c, top);
  }
  return differing;
}

bool GridShowsCode(const bool grid[5][5], int id, Orientation top) {
  return CellsDifferingFromCode(grid, id, top) == 0;
}

bool GridShowsTrackedCode(const bool grid[5][5], int id, int pairingShift) {
  if (pairingShift < 0 || pairingShift > 3) return false;
  // Decoding puts marker corner k on quad corner (k + 3 - top) mod 4, so the pairing's shift is
  // 3 - top.
  const auto top = static_cast<Orientation>((7 - pairingShift) % 4);
  return CellsDifferingFromCode(grid, id, top) <= kTrackedCellsMisread;
}

void MarkerCornersFromQuad(const CvPoint2D32f quadPoints[4], Orientation top,
                           CvPoint2D32f markerCorners[4]) {
  // Quad corner 1 lands on the code image's top-right corner; each clockwise quarter turn of the
  // code moves the upright code's top-right corner on by one quad corner.
  for (int k = 0; k < 4; ++k) markerCorners[k] = quadPoints[(k + 3 - static_cast<int>(top)) % 4];
}

}  // namespace pemko::detail
