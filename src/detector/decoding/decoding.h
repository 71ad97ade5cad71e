// Decoding: reading a marker's code from the grey frame under a candidate quad. The steps behind
// Detector::TryMarkerFromQuad, each on its own so that it can be checked alone; the orientation
// repair and the code match are the detector's own members.
#ifndef PEMKO_DETECTOR_DECODING_DECODING_H
#define PEMKO_DETECTOR_DECODING_DECODING_H

#include <opencv2/core/core_c.h>

#include <optional>

#include "detector/decoding/code_image_warp.h"
#include "pemko.h"

namespace pemko::detail {

using Orientation = Detector::EdgeOrientation;

// The side of the upright code that each edge of the sampled grid shows, clockwise from the top.
struct EdgeOrientations {
  Orientation top;
  Orientation right;
  Orientation bottom;
  Orientation left;
};

// Rectifies the quad (corners clockwise on the image) onto `codeImage`, whose corners are
// `codeCorners`; pixels whose source lies outside `gray` become black. The result is
// cvWarpPerspective's with bilinear interpolation; for 8-bit one-channel images it comes from our
// own warp, which also finds the code image's grey range on the way and returns it.
std::optional<GreyRange> WarpQuadToCodeImage(const CvArr* gray, const CvPoint2D32f quadPoints[4],
                                             IplImage* codeImage,
                                             const CvPoint2D32f codeCorners[4]);
// Thresholds the code image in place at the midpoint of its darkest and brightest pixel.
void BinariseCodeImage(IplImage* codeImage);
// The same, with the grey range already known.
void BinariseCodeImage(IplImage* codeImage, const GreyRange& range);
// The 5 x 5 code cells inside the two-cell frame of a 9 x 9-cell code image; true = dark, that
// is a cell mean of at most 127.
void SampleCodeGrid(const IplImage* codeImage, int cellSize, bool grid[5][5]);
// Warp, binarise and sample in one go.
void ReadCodeGrid(const CvArr* gray, const CvPoint2D32f quadPoints[4], IplImage* codeImage,
                  const CvPoint2D32f codeCorners[4], int cellSize, bool grid[5][5]);

// What each grid edge shows, from the two cells of the orientation cross next to it.
EdgeOrientations ReadEdgeOrientations(const bool grid[5][5]);
// How many of the grid's 25 cells differ from code `id` turned as `top` says.
int CellsDifferingFromCode(const bool grid[5][5], int id, Orientation top);
// True when the grid shows code `id` in every one of its 25 cells, turned as `top` says.
bool GridShowsCode(const bool grid[5][5], int id, Orientation top);
// True when the grid read under a quad still shows a tracked marker's code `id`, turned as the
// pairing of the marker's corners with the quad's says (marker corner j on quad corner
// (shift + j) mod 4, as tracking pairs them). One cell may differ: any two (code, turn) pairs
// differ in at least four cells, so the grid is still nearer this code than any other.
bool GridShowsTrackedCode(const bool grid[5][5], int id, int pairingShift);
// The quad's corners in marker order: corner 0 where the upright code's top and right sides
// meet, then clockwise.
void MarkerCornersFromQuad(const CvPoint2D32f quadPoints[4], Orientation top,
                           CvPoint2D32f markerCorners[4]);

}  // namespace pemko::detail

#endif  // PEMKO_DETECTOR_DECODING_DECODING_H
