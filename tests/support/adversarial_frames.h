// Frames built to trouble a marker detector: hundreds of marker-like squares, squares crossing
// the border or larger than the frame, degenerate quads, one-pixel checkerboards, uniform frames,
// single pixels, and frames one or a few pixels wide. None holds a marker. Shared by the tests,
// which check that each finishes and finds nothing, and the benchmark that times them.
#ifndef PEMKO_TESTS_SUPPORT_ADVERSARIAL_FRAMES_H
#define PEMKO_TESTS_SUPPORT_ADVERSARIAL_FRAMES_H

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace pemko::test {

struct AdversarialFrame {
  std::string name;
  std::function<cv::Mat()> make;  // 8-bit BGR
};

inline void PrintTo(const AdversarialFrame& f, std::ostream* os) { *os << f.name; }

inline cv::Mat Uniform(cv::Size size, int grey) {
  return cv::Mat(size, CV_8UC3, cv::Scalar::all(grey));
}

// A black square of side `side` turned by `degrees` about `centre`; `hollow` leaves a white
// square inside it, as a marker's border with a blank code would be. Neither is a code: every
// code has both light and dark cells on its orientation cross.
inline void DrawSquare(cv::Mat& image, cv::Point2d centre, double side, double degrees,
                       bool hollow) {
  const auto corners = [&](double s) {
    std::vector<cv::Point> q;
    const double a = degrees * CV_PI / 180;
    for (int k = 0; k < 4; ++k) {
      const double t = a + k * CV_PI / 2 + CV_PI / 4;
      q.emplace_back(static_cast<int>(std::lround(centre.x + s * std::cos(t) / std::sqrt(2.0))),
                     static_cast<int>(std::lround(centre.y + s * std::sin(t) / std::sqrt(2.0))));
    }
    return q;
  };
  cv::fillConvexPoly(image, corners(side), cv::Scalar::all(0));
  if (hollow) cv::fillConvexPoly(image, corners(side * 5 / 9), cv::Scalar::all(255));
}

inline cv::Mat SquareGrid(cv::Size size, int columns, int rows, bool mixed) {
  cv::Mat image = Uniform(size, 255);
  const double dx = static_cast<double>(size.width) / columns;
  const double dy = static_cast<double>(size.height) / rows;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      DrawSquare(image, {(c + 0.5) * dx, (r + 0.5) * dy}, 0.7 * std::min(dx, dy), 7.0 * (r + c),
                 !mixed || (r + c) % 2 == 0);
  return image;
}

inline cv::Mat Checkerboard(cv::Size size) {
  cv::Mat image(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      image.at<cv::Vec3b>(y, x) = cv::Vec3b::all((x + y) % 2 ? 255 : 0);
  return image;
}

inline cv::Mat SquaresAcrossTheBorder(cv::Size size) {
  cv::Mat image = Uniform(size, 255);
  for (int k = 0; k < 6; ++k) {
    const double t = (k + 0.5) / 6;
    DrawSquare(image, {t * size.width, 0}, 90, 10.0 * k, true);
    DrawSquare(image, {t * size.width, size.height - 1.0}, 90, 15.0 * k, true);
    DrawSquare(image, {0, t * size.height}, 90, 20.0 * k, true);
    DrawSquare(image, {size.width - 1.0, t * size.height}, 90, 25.0 * k, true);
  }
  return image;
}

// A marker's border seen from so close that its outer edge lies beyond the frame.
inline cv::Mat SquareLargerThanTheFrame(cv::Size size) {
  cv::Mat image = Uniform(size, 255);
  DrawSquare(image, {0.5 * size.width, 0.5 * size.height}, 2.2 * size.width, 8, true);
  return image;
}

// Quads with three collinear corners, quads folded flat, and bow-ties.
inline cv::Mat DegenerateQuads(cv::Size size) {
  cv::Mat image = Uniform(size, 255);
  for (int k = 0; k < 12; ++k) {
    const int x = 20 + (k % 4) * 150;
    const int y = 20 + (k / 4) * 150;
    std::vector<cv::Point> q;
    switch (k % 3) {
      case 0:
        q = {{x, y}, {x + 60, y}, {x + 120, y}, {x + 60, y + 100}};
        break;
      case 1:
        q = {{x, y}, {x + 120, y + 100}, {x, y + 1}, {x + 120, y + 101}};
        break;
      default:
        q = {{x, y}, {x + 120, y}, {x + 120, y + 2}, {x, y + 2}};
        break;
    }
    cv::fillPoly(image, std::vector<std::vector<cv::Point>>{q}, cv::Scalar::all(0));
  }
  return image;
}

inline cv::Mat OnePixel(cv::Size size, int background, int pixel) {
  cv::Mat image = Uniform(size, background);
  image.at<cv::Vec3b>(size.height / 2, size.width / 2) = cv::Vec3b::all(pixel);
  return image;
}

inline cv::Mat Noise(cv::Size size, unsigned seed) {
  cv::Mat image(size, CV_8UC3);
  cv::RNG(seed).fill(image, cv::RNG::UNIFORM, 0, 256);
  return image;
}

inline std::vector<AdversarialFrame> AdversarialFrames() {
  return {
      {"HollowSquares300", [] { return SquareGrid({1280, 720}, 20, 15, false); }},
      {"SolidAndHollowSquares500", [] { return SquareGrid({1920, 1080}, 25, 20, true); }},
      {"SmallHollowSquares1200", [] { return SquareGrid({1280, 720}, 40, 30, false); }},
      {"SquaresAcrossTheBorder", [] { return SquaresAcrossTheBorder({640, 480}); }},
      {"SquareLargerThanTheFrame", [] { return SquareLargerThanTheFrame({640, 480}); }},
      {"DegenerateQuads", [] { return DegenerateQuads({640, 480}); }},
      {"Checkerboard640x480", [] { return Checkerboard({640, 480}); }},
      {"Checkerboard5x32766", [] { return Checkerboard({5, 32766}); }},
      {"Checkerboard32766x5", [] { return Checkerboard({32766, 5}); }},
      {"Checkerboard64x8192", [] { return Checkerboard({64, 8192}); }},
      {"AllBlack", [] { return Uniform({640, 480}, 0); }},
      {"AllWhite", [] { return Uniform({640, 480}, 255); }},
      {"OneWhitePixel", [] { return OnePixel({640, 480}, 0, 255); }},
      {"OneBlackPixel", [] { return OnePixel({640, 480}, 255, 0); }},
      {"OnePixelFrame", [] { return OnePixel({1, 1}, 0, 255); }},
      {"OnePixelWide", [] { return Noise({1, 720}, 1); }},
      {"OnePixelTall", [] { return Noise({1280, 1}, 2); }},
      {"NarrowNoise8x4000", [] { return Noise({8, 4000}, 3); }},
      {"Noise640x480", [] { return Noise({640, 480}, 4); }},
  };
}

}  // namespace pemko::test

#endif  // PEMKO_TESTS_SUPPORT_ADVERSARIAL_FRAMES_H
