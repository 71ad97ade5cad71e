// Backgrounds: the right size and type, seeded clutter that reproduces, photographs that cover
// the frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "render/background.h"

namespace pemko::render {
namespace {

// Width and height differ, so a frame with the two swapped would fail the size checks in these
// tests.
const cv::Size kSize(320, 240);

TEST(GreyBackground, IsOneLevelOnEveryChannel) {
  const cv::Mat grey = GreyBackground(kSize, 77);
  EXPECT_EQ(grey.size(), kSize);
  EXPECT_EQ(grey.type(), CV_32FC3);
  double lo, hi;
  // minMaxLoc takes a single channel when no location is asked for per channel, so reshape(1) lays
  // the three channels side by side, 960 values a row. The two extremes then speak for every
  // channel.
  cv::minMaxLoc(grey.reshape(1), &lo, &hi);
  EXPECT_EQ(lo, 77);
  EXPECT_EQ(hi, 77);
}

TEST(ClutterBackground, ReproducesItsSeedAndVariesWithIt) {
  const cv::Mat a = ClutterBackground(kSize, 3);
  EXPECT_EQ(a.size(), kSize);
  EXPECT_EQ(a.type(), CV_32FC3);
  EXPECT_EQ(cv::norm(a, ClutterBackground(kSize, 3), cv::NORM_INF), 0);
  // NORM_L1 adds the differences of all three channels, but total() counts pixels, 76800 here. The
  // bound of 10 is therefore per pixel, about 3.3 levels per channel.
  EXPECT_GT(cv::norm(a, ClutterBackground(kSize, 4), cv::NORM_L1) / a.total(), 10);
  double lo, hi;
  cv::minMaxLoc(a.reshape(1), &lo, &hi);
  EXPECT_GE(lo, 0);
  EXPECT_LE(hi, 255);
  EXPECT_GT(hi - lo, 60);  // clutter, not a plain field
}

TEST(CoverFrame, ScalesToCoverAndCropsTheMiddle) {
  // Left half black, right half white, twice as wide as high.
  cv::Mat wide(100, 200, CV_8UC3, cv::Scalar::all(255));
  wide(cv::Rect(0, 0, 100, 100)).setTo(0);
  // The height fits already, so the scale is 1 and 50 columns go from each side. Output columns 49
  // and 50 are source columns 99 and 100, on either side of the edge.
  const cv::Mat square = CoverFrame(wide, {100, 100});
  ASSERT_EQ(square.size(), cv::Size(100, 100));
  EXPECT_EQ(square.type(), CV_32FC3);
  // The middle 100 columns: the black half's right half, then the white half's left half.
  EXPECT_EQ(square.at<cv::Vec3f>(50, 49)[0], 0);
  EXPECT_EQ(square.at<cv::Vec3f>(50, 50)[0], 255);

  // Tall and small: enlarged until it covers the width, cropped in height.
  cv::Mat tall(40, 20, CV_8UC3, cv::Scalar::all(10));
  // Enlarged five times, the picture is 100 x 200 and this light band fills rows 0 to 49. The
  // middle crop starts at row 50, so none of it should remain.
  tall(cv::Rect(0, 0, 20, 10)).setTo(200);
  const cv::Mat cover = CoverFrame(tall, {100, 100});
  ASSERT_EQ(cover.size(), cv::Size(100, 100));
  EXPECT_EQ(cover.at<cv::Vec3f>(99, 50)[1], 10);
}

TEST(PhotoBackground, UnreadableFileGivesNothing) {
  EXPECT_TRUE(PhotoBackground(kSize, "/nonexistent/picture.png").empty());
  BackgroundChoice layout;
  layout.kind = BackgroundChoice::Kind::Photo;
  layout.photo = "/nonexistent/picture.png";
  EXPECT_TRUE(MakeBackground(kSize, layout).empty());
}

TEST(PhotoBackground, GreyPhotographBecomesBgr) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string path = (dir / "pemko_background_test_grey.png").string();
  cv::Mat1b grey(30, 40, uchar{90});
  ASSERT_TRUE(cv::imwrite(path, grey));
  const cv::Mat frame = PhotoBackground(kSize, path);
  // Removed before the size check, because a failing ASSERT leaves the test at once.
  std::filesystem::remove(path);
  ASSERT_EQ(frame.size(), kSize);
  EXPECT_EQ(frame.type(), CV_32FC3);
  EXPECT_EQ(frame.at<cv::Vec3f>(120, 160), cv::Vec3f(90, 90, 90));
}

TEST(PhotoBackground, SharedPhotographsCoverTheFrame) {
  const char* shared = std::getenv("PEMKO_SHARED_DATA");
  // The path is built from the variable only when it is set, since a null pointer must not be made
  // into a path.
  const std::filesystem::path dir =
      shared ? std::filesystem::path(shared) / "backgrounds" : std::filesystem::path();
  if (!shared || !std::filesystem::is_directory(dir)) GTEST_SKIP() << "no shared photographs";
  for (const char* name : {"apple.jpg", "right01.jpg", "pic4.png"}) {
    SCOPED_TRACE(name);
    BackgroundChoice layout;
    layout.kind = BackgroundChoice::Kind::Photo;
    layout.photo = (dir / name).string();
    const cv::Mat frame = MakeBackground(kSize, layout);
    ASSERT_EQ(frame.size(), kSize);
    EXPECT_EQ(frame.type(), CV_32FC3);
    cv::Scalar mean, deviation;
    cv::meanStdDev(frame.reshape(1), mean, deviation);
    // A spread over all channels above 5 levels rules out a flat field.
    EXPECT_GT(deviation[0], 5);
  }
}

}  // namespace
}  // namespace pemko::render
