/*
 * Makes the float BGR pictures that markers are drawn over. MakeBackground picks one of three
 * makers by kind; the photograph goes through CoverFrame, which fits a picture of another shape to
 * the frame. FolderPictures stands apart and returns 8-bit pictures at their own size, which
 * CoverFrame can then fit. An image that cannot be read shows up as an empty Mat or is left out,
 * so callers of the photo path have to test for empty.
 */
#include "render/background.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace pemko::render {

cv::Mat GreyBackground(const cv::Size& size, double level) {
  return cv::Mat(size, CV_32FC3, cv::Scalar::all(level));
}

cv::Mat ClutterBackground(const cv::Size& size, std::uint32_t seed) {
  // The grid, the number of shapes and the shapes all draw from this one generator in turn. A draw
  // added, dropped or moved changes the picture of a given seed.
  cv::RNG rng(seed);
  // Low-frequency colour: a coarse random grid, smoothly enlarged.
  const cv::Size coarse(std::max(2, size.width / 48), std::max(2, size.height / 48));
  // At 640 x 480 the grid is 13 x 10, one colour per patch of about 48 pixels. The floor of 2
  // keeps a gradient in small frames.
  cv::Mat grid(coarse, CV_32FC3);
  rng.fill(grid, cv::RNG::UNIFORM, cv::Scalar::all(50), cv::Scalar::all(205));
  cv::Mat clutter;
  cv::resize(grid, clutter, size, 0, 0, cv::INTER_CUBIC);

  // The upper bound is exclusive, so there are 6 to 13 shapes.
  const int shapes = 6 + static_cast<int>(rng.uniform(0, 8));
  const double scale = std::min(size.width, size.height);
  for (int i = 0; i < shapes; ++i) {
    // One draw a statement, so that every compiler draws in the same order: of each pair or
    // triple the last value first, the order the backgrounds have always had.
    const double red = rng.uniform(40.0, 215.0);
    const double green = rng.uniform(40.0, 215.0);
    const double blue = rng.uniform(40.0, 215.0);
    const cv::Scalar colour(blue, green, red);
    const float y = rng.uniform(0.0f, static_cast<float>(size.height));
    const float x = rng.uniform(0.0f, static_cast<float>(size.width));
    const cv::Point2f centre(x, y);
    // Sizes follow the shorter side: at 480 pixels a shape is 9.6 to 96 high and 24 to 144 wide
    // before it is turned.
    const double height = rng.uniform(0.02, 0.2) * scale;
    const double width = rng.uniform(0.05, 0.3) * scale;
    const cv::Size2f extent(static_cast<float>(width), static_cast<float>(height));
    const float angle = rng.uniform(0.0f, 180.0f);
    if (rng.uniform(0, 2) == 0) {
      cv::ellipse(clutter, cv::RotatedRect(centre, extent, angle), colour, cv::FILLED,
                  cv::LINE_AA);
    } else {
      cv::Point2f vertices[4];
      cv::RotatedRect(centre, extent, angle).points(vertices);
      std::vector<cv::Point> polygon;
      for (const cv::Point2f& v : vertices) polygon.emplace_back(cv::Point(v));
      cv::fillConvexPoly(clutter, polygon, colour, cv::LINE_AA);
    }
  }
  // OpenCV antialiases shapes on 8-bit images only, so on this float picture their edges stay
  // stepped until the blur softens them. The empty size lets OpenCV derive the kernel from sigma.
  cv::GaussianBlur(clutter, clutter, cv::Size(), 1.5);
  // Halfway to grey: colourful, not garish.
  cv::Mat grey, grey3;
  cv::cvtColor(clutter, grey, cv::COLOR_BGR2GRAY);
  cv::cvtColor(grey, grey3, cv::COLOR_GRAY2BGR);
  // BGR (200, 100, 100) has grey 111.4 and becomes (155.7, 105.7, 105.7): the brightness stays,
  // the colour is halved.
  cv::addWeighted(clutter, 0.5, grey3, 0.5, 0, clutter);
  return clutter;
}

cv::Mat CoverFrame(const cv::Mat& picture, const cv::Size& size) {
  // The larger ratio makes both sides reach the frame. A 1280 x 720 picture for 640 x 480 has
  // ratios 0.5 and 0.667, is scaled to 854 x 480 and loses 107 pixels on either side. The picture
  // must not be empty, as its sides are divisors.
  const double scale = std::max(static_cast<double>(size.width) / picture.cols,
                                static_cast<double>(size.height) / picture.rows);
  // Rounding up and the max keep the crop rectangle inside the scaled picture.
  const cv::Size scaled(std::max(size.width, static_cast<int>(std::ceil(picture.cols * scale))),
                        std::max(size.height, static_cast<int>(std::ceil(picture.rows * scale))));
  cv::Mat resized;
  cv::resize(picture, resized, scaled, 0, 0, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  const cv::Rect crop((scaled.width - size.width) / 2, (scaled.height - size.height) / 2,
                      size.width, size.height);
  cv::Mat frame;
  resized(crop).convertTo(frame, CV_32F);
  return frame;
}

cv::Mat PhotoBackground(const cv::Size& size, const std::string& path) {
  const cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
  if (picture.empty()) return {};
  return CoverFrame(picture, size);
}

std::vector<cv::Mat> FolderPictures(const std::string& folder) {
  std::vector<cv::Mat> pictures;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return pictures;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string extension = entry.path().extension().string();
    // The comparison is case-sensitive, so .JPG and .jpeg files are passed over.
    if (extension == ".jpg" || extension == ".png") files.push_back(entry.path());
  }
  // Directory iteration has no set order; sorting makes an index mean the same picture from run to
  // run.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    cv::Mat picture = cv::imread(file.string(), cv::IMREAD_COLOR);
    if (!picture.empty()) pictures.push_back(picture);
  }
  return pictures;
}

cv::Mat MakeBackground(const cv::Size& size, const BackgroundChoice& choice) {
  switch (choice.kind) {
    case BackgroundChoice::Kind::Clutter:
      return ClutterBackground(size, choice.seed);
    case BackgroundChoice::Kind::Photo:
      return PhotoBackground(size, choice.photo);
    case BackgroundChoice::Kind::Grey:
      break;
  }
  return GreyBackground(size, choice.grey);
}

}  // namespace pemko::render
