/*
 * Composes a benchmark frame in layers: a cropped photograph or generated clutter, then the
 * markers, then light patches over them, then shading, blur and noise across the whole image.
 * Markers and patches share one supersampling helper, which hands a magnified piece of the frame
 * to a drawing callback together with the matrix that leads into it. Photographs are loaded
 * separately and passed to each render, where the scene picks one by index. Random content comes
 * from generators seeded by the scene.
 */
#include "scenes/render.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace pemko::bench {

namespace {

// Each frame pixel becomes the mean of 4 x 4 = 16 fine ones. The marker texture's resolution is
// derived from this factor too, so the two stay matched.
constexpr int kSupersample = 4;
const cv::Scalar kPatchColour(235, 235, 235);

std::filesystem::path BackgroundFolder() {
  if (const char* shared = std::getenv("PEMKO_SHARED_DATA"))
    return std::filesystem::path(shared) / "backgrounds";
  return std::filesystem::path(PEMKO_SOURCE_DIR) / ".." / "shared" / "data" / "backgrounds";
}

// Scales by the larger of the two ratios, so the photograph fills the frame in both directions,
// and cuts the surplus off evenly. A 4000 x 3000 photograph for a 1280 x 720 frame gets max(0.32,
// 0.24) = 0.32, becomes 1280 x 960 and loses 120 rows at the top and at the bottom. The photograph
// must not be empty, since its sides are divisors.
cv::Mat CoverFrame(const cv::Mat& photo, cv::Size size) {
  const double scale = std::max(static_cast<double>(size.width) / photo.cols,
                                static_cast<double>(size.height) / photo.rows);
  cv::Mat scaled;
  cv::resize(photo, scaled,
             cv::Size(std::max(size.width, static_cast<int>(std::ceil(photo.cols * scale))),
                      std::max(size.height, static_cast<int>(std::ceil(photo.rows * scale)))),
             0, 0, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  const cv::Rect crop((scaled.cols - size.width) / 2, (scaled.rows - size.height) / 2,
                      size.width, size.height);
  // The clone holds just the frame's own pixels, so the larger scaled image can be released.
  return scaled(crop).clone();
}

// Smooth shading with scattered shapes and strokes: clutter with straight edges and corners.
cv::Mat ProceduralBackground(cv::Size size, std::uint64_t seed) {
  // One generator supplies the shading and the shapes in turn, so an extra draw anywhere shifts
  // the values of what follows and changes the picture for a given seed.
  cv::RNG random(seed);
  cv::Mat coarse(5, 8, CV_8UC3);
  random.fill(coarse, cv::RNG::UNIFORM, 110, 210);
  cv::Mat frame;
  cv::resize(coarse, frame, size, 0, 0, cv::INTER_CUBIC);
  const int scale = std::max(size.width, size.height);
  for (int i = 0; i < 40; ++i) {
    const cv::Scalar colour(random.uniform(0, 256), random.uniform(0, 256),
                            random.uniform(0, 256));
    const cv::Point centre(random.uniform(0, size.width), random.uniform(0, size.height));
    // The extent follows the longer side of the frame: at 640 pixels it runs from 8 to 52, as the
    // upper bound is exclusive.
    const int extent = random.uniform(scale / 80, scale / 12);
    switch (i % 3) {
      case 0:
        cv::ellipse(frame, centre, cv::Size(extent, extent / 2 + 1), random.uniform(0, 180), 0,
                    360, colour, cv::FILLED, cv::LINE_AA);
        break;
      case 1: {
        const cv::RotatedRect box(centre, cv::Size2f(extent, extent * 0.7f),
                                  static_cast<float>(random.uniform(0, 180)));
        cv::Point2f p[4];
        box.points(p);
        std::vector<cv::Point> polygon(p, p + 4);
        cv::fillConvexPoly(frame, polygon, colour, cv::LINE_AA);
        break;
      }
      default:
        cv::line(frame, centre,
                 centre + cv::Point(random.uniform(-extent, extent), random.uniform(-extent, extent)),
                 colour, random.uniform(1, 4), cv::LINE_AA);
    }
  }
  cv::GaussianBlur(frame, frame, cv::Size(0, 0), 0.8);
  return frame;
}

// An index outside the list, be it -1 or one left over when fewer photographs were loaded, falls
// back to clutter.
cv::Mat Background(const Scene& scene, const std::vector<cv::Mat>& backgrounds) {
  if (scene.background >= 0 && scene.background < static_cast<int>(backgrounds.size()))
    return CoverFrame(backgrounds[static_cast<size_t>(scene.background)], scene.size);
  return ProceduralBackground(scene.size, scene.backgroundSeed);
}

// Runs draw(fine, toFine) on the region of `frame` around `extent` magnified kSupersample times
// (toFine maps frame pixels to fine pixels), then averages the region back down. Pixels that
// draw leaves alone come back unchanged.
template <typename Draw>
void DrawSupersampled(cv::Mat& frame, const std::vector<cv::Point2d>& extent, Draw draw) {
  double x0 = extent[0].x, y0 = extent[0].y, x1 = x0, y1 = y0;
  for (const cv::Point2d& p : extent) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  // Two pixels are added around the shape so that its antialiased edge lies inside the region. The
  // second point is exclusive: an extent from 10.3 to 20.6 gives columns 8 to 23. Clipping to the
  // frame leaves nothing of a shape that lies wholly outside, and then nothing is drawn.
  const cv::Rect roi = cv::Rect(cv::Point(static_cast<int>(std::floor(x0)) - 2,
                                          static_cast<int>(std::floor(y0)) - 2),
                                cv::Point(static_cast<int>(std::ceil(x1)) + 3,
                                          static_cast<int>(std::ceil(y1)) + 3)) &
                       cv::Rect(0, 0, frame.cols, frame.rows);
  if (roi.empty()) return;
  const double k = kSupersample;
  cv::Mat fine;
  // Nearest-neighbour magnification repeats each pixel as a 4 x 4 block of equal values, which the
  // area average below turns back into the same value.
  cv::resize(frame(roi), fine, roi.size() * kSupersample, 0, 0, cv::INTER_NEAREST);
  // With k = 4 the region's first column maps to 1.5, the middle of fine columns 0 to 3. Without
  // the (k - 1) / 2 term shapes would shift by 1.5 fine pixels.
  const cv::Matx33d toFine(k, 0, (k - 1) / 2 - k * roi.x, 0, k, (k - 1) / 2 - k * roi.y, 0, 0, 1);
  draw(fine, toFine);
  cv::resize(fine, frame(roi), roi.size(), 0, 0, cv::INTER_AREA);
}

// Maps a point through a homography; the division by the third coordinate carries the perspective,
// so that coordinate must not be zero.
cv::Point2d Apply(const cv::Matx33d& h, const cv::Point2d& p) {
  const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1);
  return {q[0] / q[2], q[1] / q[2]};
}

struct Texture {
  cv::Mat image;  // the marker with its white margin
  int margin;     // texels
};

// Enough texels per cell that the fine grid never skips one; a multiple of four texels per cell
// keeps the quarter-side margin whole.
Texture TextureWithMargin(const Placement& marker, MarkerKind kind) {
  double longestEdge = 0;
  for (int i = 0; i < 4; ++i)
    longestEdge = std::max(longestEdge, cv::norm(marker.corners[i] - marker.corners[(i + 1) % 4]));
  const int cells = CellsAcross(kind);
  // Sized by the longest edge, where the marker is magnified most. An edge of 100 pixels across 8
  // cells wants 4 * 100 / 8 = 50 texels, rounded up to 52. The limit of 128 bounds the texture for
  // very large markers.
  const int wanted = static_cast<int>(std::ceil(kSupersample * longestEdge / cells));
  const int cellPixels = std::clamp((wanted + 3) / 4 * 4, 4, 128);
  const cv::Mat square = MarkerTexture(kind, marker.id, cellPixels);
  Texture texture{cv::Mat(), static_cast<int>(std::lround(kMarginFraction * square.cols))};
  cv::copyMakeBorder(square, texture.image, texture.margin, texture.margin, texture.margin,
                     texture.margin, cv::BORDER_CONSTANT, cv::Scalar(255));
  return texture;
}

void DrawMarker(cv::Mat& frame, const Placement& marker, MarkerKind kind) {
  const Texture texture = TextureWithMargin(marker, kind);
  // The black square's corners in texture coordinates (texel centres at whole numbers), in the
  // placement's order: top-right, bottom-right, bottom-left, top-left.
  const double side = texture.image.cols;
  // Texel centres are whole numbers, so the square's edge lies half a texel before its first
  // texel: with a margin of 52 at 51.5.
  const float lo = static_cast<float>(texture.margin - 0.5);
  const float hi = static_cast<float>(side - texture.margin - 0.5);
  const cv::Point2f source[4] = {{hi, lo}, {hi, hi}, {lo, hi}, {lo, lo}};
  cv::Point2f target[4];
  for (int i = 0; i < 4; ++i) target[i] = marker.corners[i];
  const cv::Matx33d toFrame = cv::getPerspectiveTransform(source, target);
  const cv::Point2d outer[4] = {{-0.5, -0.5}, {side - 0.5, -0.5}, {side - 0.5, side - 0.5},
                                {-0.5, side - 0.5}};
  // Taken from the outer edge of the white margin; the placement's corners alone would leave the
  // margin outside the redrawn region.
  std::vector<cv::Point2d> extent;
  for (const cv::Point2d& p : outer) extent.push_back(Apply(toFrame, p));

  DrawSupersampled(frame, extent, [&](cv::Mat& fine, const cv::Matx33d& toFine) {
    const cv::Matx33d h = toFine * toFrame;
    cv::Mat grey, alpha;
    cv::warpPerspective(texture.image, grey, h, fine.size(), cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT);
    // An all-white image warped the same way gives the coverage: 255 inside the texture, 0
    // outside, and values between along its border.
    cv::warpPerspective(cv::Mat(texture.image.size(), CV_8UC1, cv::Scalar(255)), alpha, h,
                        fine.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    // grey fades to 0 where alpha does, so it is already weighted by alpha.
    for (int y = 0; y < fine.rows; ++y) {
      cv::Vec3b* out = fine.ptr<cv::Vec3b>(y);
      const uchar* g = grey.ptr<uchar>(y);
      const uchar* a = alpha.ptr<uchar>(y);
      for (int x = 0; x < fine.cols; ++x) {
        // Uncovered pixels keep the background. Elsewhere the background gets the remaining
        // weight: over a value of 100, a white margin with half coverage (a = g = 128) gives (100
        // * 127 + 128 * 255) / 255, about 178.
        if (a[x] == 0) continue;
        for (int c = 0; c < 3; ++c)
          out[x][c] = cv::saturate_cast<uchar>((out[x][c] * (255 - a[x]) + g[x] * 255) / 255.0);
      }
    }
  });
}

void DrawPatch(cv::Mat& frame, const Occluder& patch) {
  DrawSupersampled(frame, patch, [&](cv::Mat& fine, const cv::Matx33d& toFine) {
    // Vertices are passed in fixed point with 8 fractional bits, so 1.5 becomes 384 and the
    // patch's edges are not snapped to whole fine pixels.
    constexpr int kShift = 8;
    std::vector<cv::Point> polygon;
    for (const cv::Point2d& p : patch) {
      const cv::Point2d q = Apply(toFine, p);
      polygon.emplace_back(static_cast<int>(std::lround(q.x * (1 << kShift))),
                           static_cast<int>(std::lround(q.y * (1 << kShift))));
    }
    // Plain unsmoothed edges suffice here because the averaging afterwards smooths them. The fill
    // expects a convex outline.
    cv::fillConvexPoly(fine, polygon, kPatchColour, cv::LINE_8, kShift);
  });
}

// Darkens the frame linearly along the given direction (radians), from full brightness down to
// about 0.4 of it. At angle 0 and 640 columns, column 320 has t = 0.5 and factor 0.7, so 200
// becomes 140.
void ApplyGradient(cv::Mat& frame, double angle) {
  const double dx = std::cos(angle), dy = std::sin(angle);
  // Starting both at 0 is right because the corner (0, 0) projects to 0 for any angle; the other
  // corners widen the range.
  double lo = 0, hi = 0;
  for (const cv::Point2d& c : {cv::Point2d(0, 0), cv::Point2d(frame.cols, 0),
                               cv::Point2d(0, frame.rows), cv::Point2d(frame.cols, frame.rows)}) {
    lo = std::min(lo, c.x * dx + c.y * dy);
    hi = std::max(hi, c.x * dx + c.y * dy);
  }
  for (int y = 0; y < frame.rows; ++y) {
    cv::Vec3b* row = frame.ptr<cv::Vec3b>(y);
    for (int x = 0; x < frame.cols; ++x) {
      const double t = (x * dx + y * dy - lo) / (hi - lo);
      const double factor = 1.0 - 0.6 * t;
      for (int c = 0; c < 3; ++c) row[x][c] = cv::saturate_cast<uchar>(row[x][c] * factor);
    }
  }
}

// The sum is formed in floating point because noise can be negative or push a value past 255; the
// conversion back rounds and clamps to 0..255.
void AddNoise(cv::Mat& frame, double sigma, std::uint64_t seed) {
  cv::Mat noise(frame.size(), CV_32FC3);
  cv::RNG random(seed);
  random.fill(noise, cv::RNG::NORMAL, 0, sigma);
  cv::Mat sum;
  frame.convertTo(sum, CV_32FC3);
  sum += noise;
  sum.convertTo(frame, CV_8UC3);
}

}  // namespace

std::vector<cv::Mat> LoadBackgrounds(const std::string& chosen) {
  std::vector<cv::Mat> photos;
  const std::filesystem::path folder = chosen.empty() ? BackgroundFolder() : std::filesystem::path(chosen);
  // With an error code, a missing or unreadable folder yields an empty list here instead of an
  // exception.
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return photos;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".jpg" || extension == ".png") files.push_back(entry.path());
  }
  // Directory order is unspecified, and scenes refer to photographs by index, so sorting keeps an
  // index on the same picture. Adding or removing a file still shifts the later ones, as does one
  // that cannot be decoded, since it is skipped.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    cv::Mat photo = cv::imread(file.string(), cv::IMREAD_COLOR);
    if (!photo.empty()) photos.push_back(photo);
  }
  return photos;
}

cv::Mat RenderScene(const Scene& scene, MarkerKind kind, const std::vector<cv::Mat>& backgrounds) {
  cv::Mat frame = Background(scene, backgrounds);
  // Patches must follow the markers they are to hide, and where markers overlap the later one
  // covers the earlier.
  for (const Placement& marker : scene.markers) DrawMarker(frame, marker, kind);
  for (const Occluder& patch : scene.occluders) DrawPatch(frame, patch);
  if (scene.degradation.gradient) ApplyGradient(frame, scene.gradientAngle);
  if (scene.degradation.blurSigma > 0)
    cv::GaussianBlur(frame, frame, cv::Size(0, 0), scene.degradation.blurSigma);
  // Noise comes last so that the blur does not smooth it away.
  if (scene.degradation.noiseSigma > 0)
    AddNoise(frame, scene.degradation.noiseSigma, scene.noiseSeed);
  return frame;
}

}  // namespace pemko::bench
