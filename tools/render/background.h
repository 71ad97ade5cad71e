// Backgrounds for frames, CV_32FC3 (BGR, grey levels 0..255): a plain grey, seeded smooth
// clutter, or a photograph.
#ifndef PEMKO_TOOLS_RENDER_BACKGROUND_H
#define PEMKO_TOOLS_RENDER_BACKGROUND_H

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace pemko::render {

cv::Mat GreyBackground(const cv::Size& size, double level);

// Soft blobs of colour and a few blurred shapes with straight edges; the same seed gives the
// same picture.
cv::Mat ClutterBackground(const cv::Size& size, std::uint32_t seed);

// The photograph scaled to cover the frame and cropped to it, centred; empty when the file
// cannot be read as an image.
cv::Mat PhotoBackground(const cv::Size& size, const std::string& path);
cv::Mat CoverFrame(const cv::Mat& picture, const cv::Size& size);

// The .jpg and .png pictures of a folder in name order, 8-bit BGR as read; empty when there is
// no such folder.
std::vector<cv::Mat> FolderPictures(const std::string& folder);

struct BackgroundChoice {
  enum class Kind { Grey, Clutter, Photo };
  Kind kind = Kind::Grey;
  double grey = 128;
  std::uint32_t seed = 1;
  std::string photo;
};

cv::Mat MakeBackground(const cv::Size& size, const BackgroundChoice& choice);

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_BACKGROUND_H
