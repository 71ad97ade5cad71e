// pemko: square fiducial markers in camera frames, their identity and their pose.
//
// This is the interface plug-in hosts and callers of the original classes use. New code may
// prefer pemko/detector.hpp: pemko::MarkerDetector over cv::Mat frames of any type and size,
// with results as plain values, on the same pipeline.
//
// Conventions used throughout this header
// ---------------------------------------
// * Image coordinates are pixels, x to the right, y pointing down; (0, 0) is the top-left pixel.
// * A contour is a CvSeq of CvPoint holding every boundary pixel in order; it is closed, so
//   contour indices wrap around.
// * A segment list is a CvSeq of 32-bit ints: the contour indices of the breakpoints between
//   straight pieces, cyclic (segment i runs from breakpoint i to breakpoint i + 1, the last one
//   back to the first).
// * Quad corners run 0 -> 1 -> 2 -> 3 -> 0. Quads returned by detection run clockwise on the
//   image (y down).
// * Marker corners follow the upright code:
//
//        3 +-----------+ 0      corner 0: top-right of the upright code
//          |   code    |        corners 1, 2, 3 follow clockwise on the image:
//          |  upright  |        bottom-right, bottom-left, top-left
//        2 +-----------+ 1
//
// * The marker model is a square of side Marker::MarkerScale (5 model units) centred on the
//   origin of the plane z = 0; pose translations are in these units (a fifth of the side).
//   The camera frame is OpenCV's: x right, y down, z forward.
// * 4 x 4 matrices handed to callers are 16 doubles in column-major (OpenGL) order,
//   m[4 * column + row].
// * Errors: nothing here throws an exception of its own. Rejected candidates are dropped
//   silently; OpenCV's own errors and allocation failures reach the caller, except through the
//   plain entry points init and process, which never let anything escape.
// * Threads: the library starts no thread of its own. A detection call runs wholly on the thread
//   that makes it, unless Detector::SetParallelBinarisation hands its threshold to OpenCV's thread
//   pool; while OpenCV is called on several threads at once (detectors on threads of their own, or
//   the caller's own OpenCV work), OpenCV may still start that pool. Calls on one detector must not
//   overlap. Different detectors may detect on different threads at once and find exactly what they
//   would one after the other: each has its own images, storage and scratch memory, and the
//   process-wide random source of the upright-jitter pose rule is locked (under that rule the draws
//   a retry gets then depend on which thread comes first). What detectors still share are the two
//   class-wide Quad thresholds, which each detection call reads once when it starts: a sized
//   constructor or SetResolutionAndFOV writes them, and running one while another detector detects
//   changes the thresholds of that detector's next calls (and races with a call that is starting).
//   The plain entry points init and process share one detector and must not be called concurrently.
#ifndef PEMKO_H
#define PEMKO_H

#include <opencv2/core/core_c.h>
#include <opencv2/core/types.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#if defined(_WIN32)
#  if defined(PEMKO_BUILDING_LIBRARY)
#    define PEMKO_API __declspec(dllexport)
#  else
#    define PEMKO_API __declspec(dllimport)
#  endif
#else
#  define PEMKO_API __attribute__((visibility("default")))
#endif

namespace pemko {

namespace detail {
struct MarkerAccess;
struct QuadAccess;
struct RefinementBuffers;
struct Workspace;
struct CandidateSearchSettings;
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Geometry primitives. Integer forms that return int work in 32-bit ints, wrapping round on
// overflow as two's complement does; those that return double take exact differences (image
// coordinates never come near either limit). Float forms that return float round to single
// precision.

PEMKO_API double ToDegree(const double& angle);
PEMKO_API double euclideanDistance(const CvPoint* a, const CvPoint* b);
PEMKO_API double euclideanDistance(const CvPoint2D32f* a, const CvPoint2D32f* b);
PEMKO_API double euclideanNorm(const CvPoint* v);
PEMKO_API double euclideanNorm(const CvPoint2D32f& v);
// a.x * b.y - a.y * b.x: positive when b turns clockwise from a on the image (y down).
PEMKO_API int crossProduct(const CvPoint* a, const CvPoint* b);
PEMKO_API float crossProduct(const CvPoint2D32f& a, const CvPoint2D32f& b);
// Cross product of a->b and a->c (vertex at a).
PEMKO_API int crossProduct(const CvPoint* a, const CvPoint* b, const CvPoint* c);
// Dot product of the edge a->b with the edge b->c (joint at b): > 0 when the path goes on forward.
PEMKO_API int dotProduct(const CvPoint* a, const CvPoint* b, const CvPoint* c);
PEMKO_API int dotProduct(const CvPoint* a, const CvPoint* b);
PEMKO_API float dotProduct(const CvPoint2D32f& a, const CvPoint2D32f& b);
// Cosine of the angle between two vectors; NaN for a zero vector.
PEMKO_API double cosine(const CvPoint* a, const CvPoint* b);
PEMKO_API double cosine(const CvPoint2D32f& a, const CvPoint2D32f& b);
// Distance of p from the infinite line through a and b; NaN when a == b.
PEMKO_API double DistFromPointToLine(const CvPoint* p, const CvPoint* a, const CvPoint* b);
// Half the absolute cross product of the diagonals a->c and b->d.
PEMKO_API double quadArea(const CvPoint2D32f& a, const CvPoint2D32f& b, const CvPoint2D32f& c,
                          const CvPoint2D32f& d);
// True when no two successive turns of the polyline bend opposite ways; false for < 3 points.
PEMKO_API bool checkTurnConsistency(const std::vector<cv::Point_<int>>& points);
PEMKO_API bool checkTurnConsistency(const std::vector<cv::Point_<int>>& points, unsigned int first,
                                    unsigned int last);
// True when no two neighbours have strictly opposite signs; false for < 3 values.
PEMKO_API bool checkSignConsistency(const std::vector<double>& values);
PEMKO_API bool checkSignConsistency(const std::vector<double>& values, unsigned int first,
                                    unsigned int last);
// Intersection of the lines p1-p2 and q1-q2. On parallel lines: false, out untouched.
PEMKO_API bool LineIntersection(const CvPoint* p1, const CvPoint* p2, const CvPoint* q1,
                                const CvPoint* q2, CvPoint2D32f* out);
// Intersection of two lines given as direction and point (cvFitLine's (vx, vy, x0, y0)).
// On parallel lines: false, out = (0, 0). Exported for float.
template <typename T>
PEMKO_API bool LineByVectorsIntersection(const cv::Point_<T>& dir1, const cv::Point_<T>& pt1,
                                         const cv::Point_<T>& dir2, const cv::Point_<T>& pt2,
                                         cv::Point_<T>& out);
extern template PEMKO_API bool LineByVectorsIntersection<float>(
    const cv::Point_<float>&, const cv::Point_<float>&, const cv::Point_<float>&,
    const cv::Point_<float>&, cv::Point_<float>&);

// ---------------------------------------------------------------------------------------------
// Contours, segments and line fits.

// Splits a closed contour into straight pieces; writes the breakpoints to `segments` (cleared
// first). `threshold` is the largest distance of a point from a piece's chord, in pixels.
PEMKO_API void FindLineSegmentsInContour(const CvSeq* contour, CvSeq* segments, double threshold);
// Removes the breakpoints at which the contour hardly turns: a turn below `shortAngle` degrees
// before a segment shorter than `lengthThreshold`, below `longAngle` before a longer one.
PEMKO_API void RemoveUnnecessarySegments(const CvSeq* contour, const CvSeq* input, CvSeq* output,
                                         double lengthThreshold, double shortAngle,
                                         double longAngle);
// Appends the quads found in one contour's pruned segment list to `quads` (a CvSeq of Quad).
// With five or more breakpoints it appends copies of the first four to `segments`.
PEMKO_API void FindQuads(const CvSeq* contour, CvSeq* segments, CvSeq* quads,
                         const CvPoint& imageSize);
// Least-squares line (vx, vy, x0, y0) through the contour run [s, e), wrapping.
PEMKO_API void FitLineToSegment(const CvSeq* contour, int s, int e, float* line);
// One line through the runs [s1, e1) and [s2, e2) together.
PEMKO_API void FitLineToTwoSegments(const CvSeq* contour, int s1, int e1, int s2, int e2,
                                    float* line);
// Draws a segment list as the closed polygon of its chords with a circle at each breakpoint, the
// first one in startColor (colours in blue, green, red order).
PEMKO_API void DrawSegmentedContour(void* image, const CvSeq* contour, const CvSeq* segments,
                                    const CvScalar& segmentColor, const CvScalar& startColor);

// ---------------------------------------------------------------------------------------------
// Quads: candidate marker outlines.

// Category of the edge from a corner to the next one.
enum EdgeCategory : std::int32_t {
  EDGE_COMPLETE = 0,  // a complete run of the contour
  EDGE_PARTIAL = 1,   // only partly backed by the contour (occlusion or gap)
};

// Lower ranks better.
enum QuadCategory : std::int32_t {
  QUAD_RESERVED = 0,
  QUAD_COMPLETE = 1,
  QUAD_ONE_PARTIAL_EDGE = 2,   // corner 3 partial: the closing edge 3 -> 0 is interrupted
  QUAD_TWO_PARTIAL_EDGES = 3,  // corners 3 and 0 partial: corner 0 rebuilt, not a contour point
  QUAD_UNCLASSIFIED = 4,       // also every invalid quality
};

struct Corner {
  CvPoint2D32f point;
  int contourIndex;  // index in the contour; -1 for a rebuilt corner
  EdgeCategory edgeCategory;
  int breakIndex;  // where the contour's run along a partial edge breaks off; -1 when unused

  PEMKO_API Corner();
  PEMKO_API Corner(const CvPoint2D32f& point, int contourIndex, EdgeCategory edgeCategory,
                   int breakIndex);
  PEMKO_API Corner(const CvPoint* point, int contourIndex, EdgeCategory edgeCategory,
                   int breakIndex);
  Corner(const Corner&) = default;
  Corner& operator=(const Corner&) = default;
};

struct QuadQuality {
  bool isValid;
  double supportedPerimeter;  // outline length backed by the contour, pixels
  double squaredCosineSum;    // 0 for a rectangle
  QuadCategory category;

  PEMKO_API QuadQuality();
  PEMKO_API QuadQuality(bool isValid, double supportedPerimeter, double squaredCosineSum,
                        QuadCategory category);
  QuadQuality(const QuadQuality&) = default;
  QuadQuality& operator=(const QuadQuality&) = default;
};

// Four corners of one contour and their quality. Kept by value in CvSeqs, so it stays trivially
// copyable; the contour is referenced, not owned.
class Quad {
 public:
  // Copies the four corners and scores them against the class-wide thresholds below.
  PEMKO_API Quad(const CvSeq* contour, const Corner* corners);
  // The same against the given thresholds (square pixels, pixels), leaving the class-wide ones
  // alone.
  PEMKO_API Quad(const CvSeq* contour, const Corner* corners, double minArea,
                 double minEdgeLength);
  Quad(const Quad&) = default;
  Quad& operator=(const Quad&) = default;

  PEMKO_API double GetArea() const;
  PEMKO_API const Corner* GetCorner(int i) const;  // i in 0..3, unchecked
  PEMKO_API const QuadQuality* GetQuality() const;
  // Makes the outline turn clockwise (on the image) or not, keeping corner 0.
  PEMKO_API void OrderCorners(bool clockwise);
  // Whether `other`, a new candidate of the same contour, shares a corner with this kept quad.
  PEMKO_API bool CheckCollision(const Quad& other) const;
  PEMKO_API bool IsBetterThan(const Quad& other) const;
  // Refits each edge to its contour points and moves the corners to the lines' intersections.
  // On a quad whose four edges the contour backs, the points within 1.5 px of a neighbouring
  // edge's line (a rounded corner, or the end of the next edge where a corner's contour index
  // lies before the corner) are left out of the fit when at least half of the edge's points
  // remain.
  PEMKO_API void RefineEdges();
  // Sub-pixel corners from the grey frame (8-bit, one channel, the frame the quad was found in):
  // each edge refitted to the midpoints of the black-to-white transition across it, where the
  // contour backs it, leaving out stretches whose grey levels or transition stray from the
  // rest; the corners move to the intersections of the new lines. An edge with too few good
  // samples keeps its line. Writes only the corners' points; the quality stays as it was.
  PEMKO_API void RefineCornersOnImage(const CvMat* grayImage);
  // The same for a camera whose lens distortion bends the edges: the edge lines are fitted
  // where the camera model (3 x 3 intrinsics, 1 x N distortion) makes them straight.
  PEMKO_API void RefineCornersOnImage(const CvMat* grayImage, const CvMat* cameraMatrix,
                                      const CvMat* distortionCoeffs);
  // Corner labels and the outline, coloured by category.
  PEMKO_API void DrawQuad(void* image);

  // Shared by every quad of the process; detectors set them from the frame size.
  PEMKO_API static double minQuadArea;        // square pixels, initially 1000
  PEMKO_API static double minQuadEdgeLength;  // pixels, initially 35

 private:
  friend struct detail::QuadAccess;

  // RefineEdges over scratch buffers that outlive the call (a detector's, from quad to quad).
  void RefineEdges(detail::RefinementBuffers& buffers);
  void DetermineQuality(double minArea, double minEdgeLength);
  QuadCategory SetQuadCategory() const;

  Corner corners[4];
  const CvSeq* contour;
  QuadQuality quality;
};

// ---------------------------------------------------------------------------------------------
// Markers.

// How a marker's pose is chosen from its four corners. Seen nearly face-on, a square has two
// poses that explain its corners almost equally well, mirrored about the line of sight.
enum PoseSelection : std::int32_t {
  // Solve both poses, polish each on the corners, keep the one that fits them better; when the
  // two fit equally well (within 0.02 px RMS), the one whose z axis points up the image. Every
  // pose reprojects onto its corners; tracking also switches to the other pose when that fits
  // the new corners clearly better. The default. The detector's unrefined corners lie about half
  // a pixel inside the edges, traced through the boundary pixels' centres, and blur and local
  // contrast move them: for them the poses are solved on the same corners refined on the grey
  // frame (as SetCornerRefinement does, the reported corners left as they are) and only their
  // translations fitted to the reported corners, so that tilted and blurred markers do not lean.
  // Where such a pose would miss the reported corners by more than 0.4 px RMS, the pose is solved
  // on the outline's corners instead (each edge moved out by half the pixel's extent across it).
  POSE_BEST_FIT = 0,
  // The earlier rule, for callers that rely on it: one solve; if its z axis does not point up the
  // image, up to 49 solves from corners jittered by 2 px (from the process-wide random source)
  // until one does, else the first solve. The kept pose may fit its corners by several pixels
  // worse than the other one; on rendered frames it was mirrored for a fifth to a half of the
  // markers leaning forward, sideways or facing the camera.
  POSE_UPRIGHT_JITTER = 1,
};

// One identified marker: id, tracking state, image corners and pose. Owns its two matrices;
// copies clone them.
class Marker {
 public:
  PEMKO_API static const double MarkerScale;  // side of the model square, 5.0

  int id;     // 0..7
  int state;  // 0 found by code reading, 1 kept by tracking, 2 updated by tracking
  double relativeDist;     // relative distance of the last tracking match
  CvPoint2D32f corners[4];  // image corners in model-point order (see the diagram above)
  CvMat* translationVector;  // 3 x 1 CV_32FC1, model units, camera frame
  CvMat* rotationVector;     // 3 x 1 CV_32FC1, Rodrigues vector, model to camera
  // RMS distance in pixels between the corners and the model corners projected with the pose.
  // A marker found with a hidden corner or a partly hidden edge (on either path) takes its pose
  // from the same corners refined on the grey frame, as its own corners lie pixels off where the
  // outline was cut short or ran round what hides it: its error is measured on the refined
  // corners.
  double reprojectionError;
  // The other planar pose of the square and its RMS error, from the same corners; NaN when the
  // pose was chosen by POSE_UPRIGHT_JITTER, which does not solve it. Polished on the corners
  // like the pose, unless the polish runs into the pose itself: the view then has one fit only,
  // and the other pose is the planar solver's mirror with its (larger) error. When the two
  // errors differ by less than the corners' own error (a few tenths of a pixel on markers under
  // 60 px), the view is ambiguous and either pose may be the true one.
  float alternativeRotation[3];     // Rodrigues vector, model to camera
  float alternativeTranslation[3];  // model units, camera frame
  double alternativeReprojectionError;

  // Solves the pose from the four corners with POSE_BEST_FIT.
  PEMKO_API Marker(int id, const CvPoint2D32f* corners, const CvMat* cameraMatrix,
                   const CvMat* distortionCoeffs);
  // Solves the pose from the four corners with the given selection.
  PEMKO_API Marker(int id, const CvPoint2D32f* corners, const CvMat* cameraMatrix,
                   const CvMat* distortionCoeffs, PoseSelection selection);
  PEMKO_API Marker(const Marker& other);
  PEMKO_API Marker& operator=(const Marker& other);
  PEMKO_API ~Marker();

  // The pose as a column-major 4 x 4 model-view matrix; flipYZ turns OpenCV's camera axes into
  // OpenGL's eye axes (y up, z backward).
  PEMKO_API void GetOpenGlMatrix(double* matrix, bool flipYZ) const;
  // A cube on the marker, its axes, its id and, when tracked, its tracking distance.
  PEMKO_API void DrawMarker(void* image, const CvMat* cameraMatrix,
                            const CvMat* distortionCoeffs) const;
  // Offers a quad of the next frame: below keepThreshold the marker is kept as it is, below
  // updateThreshold it takes the quad's corners and re-solves its pose starting from the previous
  // one; true if it accepted. With POSE_BEST_FIT (this signature) the marker takes the other
  // planar pose instead when that fits the new corners clearly better (by more than 0.2 px RMS),
  // so that a marker that turned through face-on does not stay mirrored.
  PEMKO_API bool TryUpdateState(const Quad& quad, double keepThreshold, double updateThreshold,
                                const CvMat* cameraMatrix, const CvMat* distortionCoeffs);
  PEMKO_API bool TryUpdateState(const Quad& quad, double keepThreshold, double updateThreshold,
                                const CvMat* cameraMatrix, const CvMat* distortionCoeffs,
                                PoseSelection selection);

 private:
  friend struct detail::MarkerAccess;

  // poseCorners, when given: the same corners refined on the image, from which a best-fit pose
  // takes its rotation; its translation is still fitted to `corners`, unless poseCornersAlone:
  // then the whole pose comes from poseCorners.
  Marker(int id, const CvPoint2D32f* corners, const CvMat* cameraMatrix,
         const CvMat* distortionCoeffs, PoseSelection selection,
         const CvPoint2D32f* poseCorners, bool poseCornersAlone);
  bool UpdateState(const Quad& quad, double keepThreshold, double updateThreshold,
                   const CvMat* cameraMatrix, const CvMat* distortionCoeffs,
                   PoseSelection selection, const Quad* poseQuad);
  PEMKO_API double MinimalRelativeDistToQuad(const Quad& quad, int& rotation) const;
  void ReleaseMatrices();
};

// The eight valid codes, upright, [id][row][column], true = dark cell. A printed marker is a
// square of 9 x 9 equal cells: the outer two-cell ring black, this 5 x 5 code in the middle, and
// a white margin around it.
PEMKO_API extern const bool MarkerCodes[8][5][5];

// ---------------------------------------------------------------------------------------------
// Detector.

class Detector {
 public:
  // Which side of the upright code lies along an edge of the sampled code grid.
  enum EdgeOrientation : std::int32_t {
    ORIENTATION_BOTTOM = 0,
    ORIENTATION_LEFT = 1,
    ORIENTATION_TOP = 2,
    ORIENTATION_RIGHT = 3,
  };

  // The frames a detector works on: each side from 1 to MaxFrameSide pixels and at most
  // MaxFramePixels pixels in all. Within these, every cross product of two image vectors fits a
  // 32-bit int and OpenCV's warps accept the frame. The focal factor (focal length in image
  // widths) lies from MinFocalFactor to MaxFocalFactor, beyond any real lens (a view of 176
  // degrees to one of 0.06); far outside, poses come out as NaN. A sizing constructor or
  // SetResolutionAndFOV refuses any other size or focal factor (NaN and +-inf too): it leaves
  // the detector as a default-constructed one is, not ready (no camera model, no working images,
  // image size 0 x 0), so that detection calls find nothing and leave an empty marker list. The
  // plug-in's process writes zeros for frames init sized so.
  static constexpr int MaxFrameSide = 32766;
  static constexpr int MaxFramePixels = 1 << 29;
  static constexpr double MinFocalFactor = 0.01;
  static constexpr double MaxFocalFactor = 1000.0;
  // The floors that SetResolutionAndFOV raises its scaled quad thresholds to: a quad smaller than
  // this cannot hold a readable code, and near-zero thresholds make every speck of noise a
  // candidate, which slows detection many times over.
  static constexpr double MinQuadAreaFloor = 25.0;       // square pixels
  static constexpr double MinQuadEdgeLengthFloor = 2.0;  // pixels

  // Not ready for detection until SetResolutionAndFOV has run.
  PEMKO_API Detector();
  // Thresholds scaled by the integer quotient height / 720, truncated: frames under 720 rows get
  // zero thresholds (and a zero Quad::minQuadArea). Use SetResolutionAndFOV for thresholds that
  // scale smoothly with the frame size. `fov` is the focal length in image widths.
  PEMKO_API Detector(int width, int height, double fov);
  // `codeCellSize` is the side in pixels of one code cell in the rectified code image, which is
  // nine cells wide: 0 reads no code, so detection finds nothing; a negative size, or one whose
  // image cannot be allocated, raises OpenCV's error here.
  PEMKO_API Detector(int width, int height, double fov, double minQuadArea,
                     double minQuadEdgeLength, double maxSegmentDeviation,
                     double shortSegmentLength, int codeCellSize, double shortSegmentMergeAngle,
                     double longSegmentMergeAngle);
  // A copy gets its own working images, code image and storage, and a deep copy of the markers.
  PEMKO_API Detector(const Detector& other);
  PEMKO_API Detector& operator=(const Detector& other);
  PEMKO_API ~Detector();

  // Re-targets the detector to a frame size. The thresholds are given for 1280 x 720 and scale
  // with the pixel count; scaled values below MinQuadAreaFloor and MinQuadEdgeLengthFloor (zero
  // and negative ones too) are raised to these floors. A size or focal factor the detector
  // refuses (see MaxFrameSide), or a quad threshold that is not finite (NaN, +-inf), leaves the
  // detector not ready; Quad's thresholds and the marker list stay as they were.
  PEMKO_API void SetResolutionAndFOV(int width, int height, double fov, double minQuadArea,
                                     double minQuadEdgeLength);
  // Re-targets the detector to a frame size with thresholds in pixels that hold as given, at
  // any size (the quad thresholds raised to the floors above), and drops the markers of the last
  // call. The class-wide quad limits are written only where they differ from the values given,
  // so that detectors which agree on them can re-target on threads of their own. Sizes and
  // focal factors are refused as by SetResolutionAndFOV, and so are non-finite thresholds.
  PEMKO_API void SetResolutionAndLimits(int width, int height, double fov, double minQuadArea,
                                        double minQuadEdgeLength, double maxSegmentDeviation,
                                        double shortSegmentLength);
  // A calibrated camera, as cv::calibrateCamera gives it: focal lengths fx, fy and principal
  // point cx, cy in pixels of the detector's frame size, and OpenCV's lens distortion
  // coefficients k1, k2, p1, p2[, k3[, k4, k5, k6[, s1, s2, s3, s4[, tx, ty]]]] (none, 4, 5, 8,
  // 12 or 14 of them). Every pose solve, projection, overlay and corner refinement uses it from
  // then on, and both OpenGL projections take its fx, fy, cx and cy (lens distortion is beyond
  // what a projection matrix can show). SetResolutionAndFOV and SetResolutionAndLimits bring
  // back the camera of the focal factor, square pixels and no distortion. False, and nothing
  // changed, for focal lengths that are not positive, values that are not finite or another
  // number of coefficients.
  PEMKO_API bool SetCameraIntrinsics(double fx, double fy, double cx, double cy,
                                     const std::vector<double>& distortion);
  // The camera model poses are solved with: 3 x 3 intrinsics and 1 x N distortion (N = 4 for
  // the focal factor's camera), CV_32FC1, owned by the detector.
  PEMKO_API const CvMat* GetCameraMatrix() const;
  PEMKO_API const CvMat* GetDistortionCoeffs() const;
  // OpenGL projection matrices (column-major) of the camera model, for model-view matrices from
  // Marker::GetOpenGlMatrix(m, true) and a viewport of the frame's size; zNear and zFar in model
  // units. This one, kept as it always was, has two quirks a host must know:
  //  * its principal point sits half a pixel off the pixel centre: everything it draws lands
  //    0.5 px left of and 0.5 px above the detected corners;
  //  * it maps the near plane to normalised depth +1 and the far plane to -1, the reverse of
  //    glFrustum: draw with glDepthFunc(GL_GREATER) and glClearDepth(0).
  PEMKO_API void GetOpenGlProjectionMtx(double* const m, float zNear, float zFar) const;
  // The projection to use in new code: the principal point on the pixel centre, so that a marker
  // square drawn with it covers the detected corners, and glFrustum's depth range (near -1,
  // far +1: glDepthFunc(GL_LESS), glClearDepth(1), OpenGL's defaults).
  PEMKO_API void GetPixelCentredProjection(double* m, float zNear, float zFar) const;
  // Binarisation in bands of rows on OpenCV's thread pool (cv::parallel_for_, up to
  // cv::getNumThreads() threads, which OpenCV starts on first use and keeps) instead of on the
  // caller's thread. Off by default: detection then runs wholly on the caller's thread and the
  // library starts no thread. The binary image, and so every result, is the same either way.
  PEMKO_API void SetParallelBinarisation(bool enabled);
  PEMKO_API bool GetParallelBinarisation() const;
  // Off by default. When on, the corners of every marker found by decoding or moved by tracking
  // are refined to sub-pixel accuracy on the grey frame (Quad::RefineCornersOnImage) before its
  // pose is solved; codes are still read under the contour's corners.
  PEMKO_API void SetCornerRefinement(bool refine);
  PEMKO_API bool GetCornerRefinement() const;
  PEMKO_API unsigned int GetCountOfMarkersFound() const;
  PEMKO_API const Marker& GetMarker(unsigned int i) const;  // unchecked
  PEMKO_API const std::vector<Marker>* GetAllMarkers() const;
  // How detection and tracking choose each marker's pose; POSE_BEST_FIT unless set.
  PEMKO_API void SetPoseSelection(PoseSelection selection);
  PEMKO_API PoseSelection GetPoseSelection() const;

  // Finds the markers of one frame (an IplImage*, 8-bit BGR, of the detector's size).
  // useSegments: segment path (finds partly hidden markers) or polygon approximation.
  PEMKO_API void DetectMarkers(void* image, bool useSegments, bool draw);
  // As DetectMarkers, but a quad near a marker of the previous frame that still shows that
  // marker's code, turned as the corners pair up (one cell of the 25 may read wrongly), carries
  // the marker over with its id; the code is not matched against the other codes again. A
  // quad's distance from a previous marker is the sum of the four corner distances over the
  // quad's perimeter: for a square, how far the corners moved on average, in marker sides. Below
  // keepThreshold the marker is carried over as it was (last frame's corners and pose, state
  // 1); below updateThreshold it takes the quad's corners and a pose solved from them (state
  // 2); beyond, or when the quad shows another picture, the quad is read afresh. Keep
  // 0 <= keepThreshold < updateThreshold and updateThreshold small (0.03 and 0.2 suit video at
  // 30 frames a second): with a large updateThreshold, or a keepThreshold at or above it, a quad
  // of another marker of the same id, or the inner outline of a large marker's frame, can carry
  // the marker while its own quad is read too.
  PEMKO_API void DetectTrackMarkers(void* image, bool useSegments, double keepThreshold,
                                    double updateThreshold, bool draw);

 private:
  void SetCameraMatrix(int width, int height, double fov);
  detail::CandidateSearchSettings CandidateSettings() const;
  CvSeq* QuadsInImage(void* image, bool useSegments,
                      const detail::CandidateSearchSettings& settings);
  bool TryMarkerFromQuad(const Quad* quad);
  int ReadCodeAndCheckValidity(bool grid[5][5], EdgeOrientation top) const;
  bool CheckOrientationValidityAndCorrect(EdgeOrientation& top, EdgeOrientation& right,
                                          EdgeOrientation& bottom, EdgeOrientation& left) const;
  void CreateWorkingImages(int width, int height);
  void CreateCodeImage(int cellSize);
  void ReleaseImages();
  void ReleaseAll();
  void ForgetResolution();

  std::vector<Marker> markers;
  double maxSegmentDeviation;
  double shortSegmentLength;
  double shortSegmentMergeAngle;
  double longSegmentMergeAngle;
  int codeCellSize;
  bool parallelBinarisation;
  CvMat cameraMatrix;
  float cameraMatrixData[9];
  CvMat distortionCoeffs;
  float distortionCoeffsData[14];  // the first distortionCoeffs.cols are used
  CvPoint imageSize;
  CvMat* grayImage;
  CvMat* binaryImage;
  CvMemStorage* storage;
  IplImage* codeImage;
  CvPoint2D32f codeCorners[4];
  PoseSelection poseSelection;
  // Every scratch buffer of the pipeline, grown once and reused from call to call.
  std::unique_ptr<detail::Workspace> workspace;
  bool cornerRefinement;
};

}  // namespace pemko

// ---------------------------------------------------------------------------------------------
// Plug-in entry points. A host calls init once with the frame size, then process once per frame.
// The frame is height rows of 3 * width little-endian 32-bit values (the low byte of each is
// used), bottom row first; `out` receives ten records of sixteen doubles: a marker's model-view
// matrix with its id in element 15, all zero where there is no marker. A size the detector
// refuses (Detector::MaxFrameSide) gives all-zero records until init brings an accepted one.
extern "C" {
PEMKO_API void init(int width, int height);
PEMKO_API void process(const void* pixels, void* out);
}

#endif  // PEMKO_H
