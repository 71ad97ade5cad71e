// The projection matrices drawn through a real OpenGL (Mesa's offscreen renderer): the marker
// square drawn from GetOpenGlMatrix(m, true) lands on the projected model corners, and the depth
// ranges are as documented.
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "pemko.h"
#include "render/camera.h"
#include "render/pose.h"

// Mesa's offscreen driver keeps a few kilobytes per bound buffer for the life of the process;
// the leak checker of sanitized builds reads this list and leaves them be.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace pemko {
namespace {

const render::Camera kCamera{640, 480, 0.86};
constexpr float kNear = 1.0f;
constexpr float kFar = 1000.0f;

// An offscreen RGBA frame of the camera's size with a depth buffer, current while it lives.
class OffscreenContext {
 public:
  OffscreenContext() : pixels_(static_cast<std::size_t>(kCamera.width) * kCamera.height * 4) {
    context_ = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (context_ == nullptr) return;
    ready_ = OSMesaMakeCurrent(context_, pixels_.data(), GL_UNSIGNED_BYTE, kCamera.width,
                               kCamera.height) == GL_TRUE;
    glViewport(0, 0, kCamera.width, kCamera.height);
  }
  ~OffscreenContext() {
    if (context_ == nullptr) return;
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);  // releases the buffer's framebuffer
    OSMesaDestroyContext(context_);
  }
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  bool Ready() const { return ready_; }

  // The red channel, in OpenCV's row order (top row first).
  cv::Mat Red() {
    glFinish();
    cv::Mat rgba(kCamera.height, kCamera.width, CV_8UC4, pixels_.data());
    cv::Mat red;
    cv::extractChannel(rgba, red, 0);
    cv::flip(red, red, 0);  // OpenGL's rows run bottom up
    return red;
  }

 private:
  std::vector<unsigned char> pixels_;
  OSMesaContext context_ = nullptr;
  bool ready_ = false;
};

void DrawSquare(const double* projection, const double* modelView, float red, float depthZ = 0) {
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(modelView);
  const float h = static_cast<float>(Marker::MarkerScale / 2);
  glColor3f(red, 1 - red, 0);
  glBegin(GL_QUADS);
  glVertex3f(-h, -h, depthZ);
  glVertex3f(-h, h, depthZ);
  glVertex3f(h, h, depthZ);
  glVertex3f(h, -h, depthZ);
  glEnd();
}

std::array<cv::Point2d, 4> ProjectedCorners(const Marker& marker, const cv::Matx33d& camera) {
  const float h = static_cast<float>(Marker::MarkerScale / 2);
  const std::vector<cv::Point3f> model = {{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}};
  std::vector<cv::Point2f> image;
  cv::Vec3d r, t;
  for (int i = 0; i < 3; ++i) {
    r[i] = CV_MAT_ELEM(*marker.rotationVector, float, i, 0);
    t[i] = CV_MAT_ELEM(*marker.translationVector, float, i, 0);
  }
  cv::projectPoints(model, r, t, camera, cv::noArray(), image);
  return {image[0], image[1], image[2], image[3]};
}

// Where a lit run of the mask ends along a scan from `inside` towards `outside` (both pixel
// centres on one row or one column): halfway between the last lit and the first dark pixel.
std::optional<cv::Point2d> EdgeCrossing(const cv::Mat& mask, cv::Point inside, cv::Point step,
                                        int maxSteps) {
  cv::Point p = inside;
  if (mask.at<unsigned char>(p) == 0) return std::nullopt;
  for (int s = 0; s < maxSteps; ++s) {
    const cv::Point next = p + step;
    if (next.x < 0 || next.y < 0 || next.x >= mask.cols || next.y >= mask.rows) break;
    if (mask.at<unsigned char>(next) == 0) {
      return cv::Point2d(p.x + 0.5 * step.x, p.y + 0.5 * step.y);
    }
    p = next;
  }
  return std::nullopt;
}

// The drawn square's corners: a line through the crossings of each edge, scanned across it from
// the inside along the pixel axis nearer its normal, and the lines' intersections.
std::array<cv::Point2d, 4> DrawnCorners(const cv::Mat& mask,
                                        const std::array<cv::Point2d, 4>& expected) {
  cv::Point2d centre(0, 0);
  for (const cv::Point2d& c : expected) centre += c / 4;
  std::array<cv::Vec4f, 4> lines;
  for (int e = 0; e < 4; ++e) {
    const cv::Point2d a = expected[e];
    const cv::Point2d b = expected[(e + 1) % 4];
    const cv::Point2d along = b - a;
    const bool mostlyVertical = std::abs(along.y) > std::abs(along.x);
    std::vector<cv::Point2f> crossings;
    for (double s = 0.1; s <= 0.9; s += 0.01) {
      const cv::Point2d onEdge = a + s * along;
      cv::Point step = mostlyVertical ? cv::Point(onEdge.x > centre.x ? 1 : -1, 0)
                                      : cv::Point(0, onEdge.y > centre.y ? 1 : -1);
      const cv::Point inside(static_cast<int>(std::lround(onEdge.x - 3 * step.x)),
                             static_cast<int>(std::lround(onEdge.y - 3 * step.y)));
      if (const auto crossing = EdgeCrossing(mask, inside, step, 8)) {
        crossings.emplace_back(static_cast<float>(crossing->x), static_cast<float>(crossing->y));
      }
    }
    EXPECT_GT(crossings.size(), 50u) << "edge " << e;
    cv::fitLine(crossings, lines[e], cv::DIST_L2, 0, 1e-4, 1e-4);
  }
  std::array<cv::Point2d, 4> corners;
  for (int k = 0; k < 4; ++k) {
    // Corner k joins edge k - 1 (from corner k - 1) and edge k (to corner k + 1).
    const cv::Vec4f& p = lines[(k + 3) % 4];
    const cv::Vec4f& q = lines[k];
    const double det = static_cast<double>(p[0]) * q[1] - static_cast<double>(p[1]) * q[0];
    const double t = ((q[2] - p[2]) * static_cast<double>(q[1]) -
                      (q[3] - p[3]) * static_cast<double>(q[0])) /
                     det;
    corners[k] = cv::Point2d(p[2] + t * p[0], p[3] + t * p[1]);
  }
  return corners;
}

// Each projection with the depth test it documents, and where it draws the model corners
// relative to their images.
struct Projection {
  std::string name;
  bool pixelCentred;
  cv::Point2d drawnOffset;  // pixels
  GLenum depthFunc;
  double clearDepth;

  void Write(const Detector& detector, double* m) const {
    if (pixelCentred) {
      detector.GetPixelCentredProjection(m, kNear, kFar);
    } else {
      detector.GetOpenGlProjectionMtx(m, kNear, kFar);
    }
  }

  void Clear() const {
    glClearColor(0, 0, 0, 0);
    glClearDepth(clearDepth);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(depthFunc);
  }
};

void PrintTo(const Projection& p, std::ostream* os) { *os << p.name; }

const Projection kProjections[] = {
    {"PixelCentred", true, {0, 0}, GL_LESS, 1.0},
    // Half a pixel left and up, depth reversed.
    {"Compatible", false, {-0.5, -0.5}, GL_GREATER, 0.0},
};

struct DrawCase {
  std::string name;
  render::PoseLayout layout;
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

const DrawCase kDrawCases[] = {
    {"Facing", {{300, 250}, 200, 2, 1, 17}},
    {"TiltedBack", {{330, 220}, 220, 40, 5, -30}},
    {"LeaningForward", {{350, 260}, 180, -35, 10, 120}},
    {"TiltedSideways", {{280, 240}, 200, 5, 45, 200}},
    {"SmallOffCentre", {{120, 380}, 90, 25, -20, 75}},
};

class OpenGlProjectionTest
    : public ::testing::TestWithParam<std::tuple<DrawCase, Projection, bool>> {
 protected:
  void SetUp() override {
    if (!context_.Ready()) GTEST_SKIP() << "no offscreen OpenGL context";
    detector_.SetResolutionAndFOV(kCamera.width, kCamera.height, kCamera.fov, 400, 10);
    // A calibrated camera: pixels taller than wide, the principal point off the image centre.
    if (std::get<2>(GetParam())) {
      ASSERT_TRUE(detector_.SetCameraIntrinsics(600, 560, 300.3, 255.7, {0, 0, 0, 0}));
    }
    cv::cvarrToMat(detector_.GetCameraMatrix()).convertTo(camera_, CV_64F);
  }

  // A marker solved from the exact corners of the case's pose.
  Marker CaseMarker() const {
    // Placed for the focal factor's camera, seen through the detector's.
    const render::Pose pose = render::MakePose(kCamera, std::get<0>(GetParam()).layout);
    const float h = static_cast<float>(Marker::MarkerScale / 2);
    const std::vector<cv::Point3f> model = {{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}};
    std::vector<cv::Point2f> image;
    cv::projectPoints(model, pose.rvec, pose.tvec, camera_, cv::noArray(), image);
    CvPoint2D32f corners[4];
    for (int k = 0; k < 4; ++k) corners[k] = cvPoint2D32f(image[k].x, image[k].y);
    return Marker(1, corners, detector_.GetCameraMatrix(), detector_.GetDistortionCoeffs());
  }

  OffscreenContext context_;
  Detector detector_;
  cv::Matx33d camera_;
};

TEST_P(OpenGlProjectionTest, SquareLandsWhereDocumented) {
  const Projection& projection = std::get<1>(GetParam());
  double matrix[16];
  projection.Write(detector_, matrix);
  const Marker marker = CaseMarker();
  double modelView[16];
  marker.GetOpenGlMatrix(modelView, true);
  projection.Clear();
  DrawSquare(matrix, modelView, 1.0f);

  const std::array<cv::Point2d, 4> expected = ProjectedCorners(marker, camera_);
  const std::array<cv::Point2d, 4> drawn = DrawnCorners(context_.Red() > 127, expected);
  for (int k = 0; k < 4; ++k) {
    const cv::Point2d offset = drawn[k] - expected[k];
    EXPECT_LT(cv::norm(offset - projection.drawnOffset), 0.2)
        << "corner " << k << " off by " << offset;
  }
}

INSTANTIATE_TEST_SUITE_P(Poses, OpenGlProjectionTest,
                         ::testing::Combine(::testing::ValuesIn(kDrawCases),
                                            ::testing::ValuesIn(kProjections), ::testing::Bool()),
                         [](const auto& info) {
                           return std::get<1>(info.param).name + std::get<0>(info.param).name +
                                  (std::get<2>(info.param) ? "Calibrated" : "");
                         });

class DepthRangeTest : public ::testing::TestWithParam<Projection> {};

// Two squares, one behind the other: the nearer one shows, whichever is drawn first.
TEST_P(DepthRangeTest, NearerSquareHidesTheFartherOne) {
  OffscreenContext context;
  if (!context.Ready()) GTEST_SKIP() << "no offscreen OpenGL context";
  Detector detector;
  detector.SetResolutionAndFOV(kCamera.width, kCamera.height, kCamera.fov, 400, 10);
  double projection[16];
  GetParam().Write(detector, projection);
  // Facing the camera 40 units away; the second square 5 units nearer.
  const double modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -40, 1};
  for (const bool nearFirst : {true, false}) {
    SCOPED_TRACE(nearFirst ? "nearer drawn first" : "farther drawn first");
    GetParam().Clear();
    // Red 1 marks the nearer square, red 0 the farther one (drawn green).
    DrawSquare(projection, modelView, nearFirst ? 1.0f : 0.0f, nearFirst ? 5.0f : 0.0f);
    DrawSquare(projection, modelView, nearFirst ? 0.0f : 1.0f, nearFirst ? 0.0f : 5.0f);
    EXPECT_EQ(context.Red().at<unsigned char>(kCamera.height / 2, kCamera.width / 2), 255);
  }
}

INSTANTIATE_TEST_SUITE_P(Projections, DepthRangeTest, ::testing::ValuesIn(kProjections),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pemko
