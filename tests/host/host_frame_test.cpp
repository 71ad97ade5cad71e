// Conversion of host frames (bottom-up rows of 32-bit values) into the detector's image.
#include "host/host_frame.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_layout.h"
#include "host/host_records.h"

namespace pemko {
namespace {

using host::HostFrameBuffer;

// Host bytes written by hand: value i of host row r is `value(r, i)`, little-endian.
template <typename ValueOf>
std::vector<unsigned char> RawHostFrame(int width, int height, ValueOf value) {
  std::vector<unsigned char> bytes;
  for (int r = 0; r < height; ++r) {
    // Each pixel has three values, one for each channel, and each value takes four bytes, so a row
    // is 12 * width bytes with no padding.
    for (int i = 0; i < 3 * width; ++i) {
      const std::uint32_t v = value(r, i);
      // Shifting puts the low byte first whatever the byte order of the machine: 0x04030201 is
      // stored as 1, 2, 3, 4.
      for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(v >> (8 * b)));
    }
  }
  return bytes;
}

// The image starts out filled with 0xEE, so a byte the conversion skips does not pass for a black
// one.
std::vector<unsigned char> Convert(const std::vector<unsigned char>& host, int width, int height) {
  std::vector<unsigned char> image(3 * static_cast<std::size_t>(width * height), 0xEE);
  ConvertHostPixels(host.data(), width, height, image.data());
  return image;
}

// One value as the host stores it, and the image byte it has to become.
struct ValueCase {
  std::uint32_t host;
  unsigned char pixel;
};

class LowByteTest : public testing::TestWithParam<ValueCase> {};

TEST_P(LowByteTest, EachValueGivesItsLeastSignificantByte) {
  const ValueCase c = GetParam();
  // All twelve values of the 2 x 2 frame are the same, so the result does not depend on row or
  // channel order.
  const auto host = RawHostFrame(2, 2, [&](int, int) { return c.host; });
  for (unsigned char pixel : Convert(host, 2, 2)) EXPECT_EQ(pixel, c.pixel);
}

// The values above 255 tell cutting off from clamping: 300 is 256 + 44 and must give 44, not 255,
// and 256 must give 0.
INSTANTIATE_TEST_SUITE_P(Values, LowByteTest,
                         testing::Values(ValueCase{0, 0}, ValueCase{255, 255}, ValueCase{256, 0},
                                         ValueCase{300, 44}, ValueCase{0x12345678u, 0x78},
                                         ValueCase{0xFFFFFFFFu, 255}),
                         [](const testing::TestParamInfo<ValueCase>& info) {
                           return "host" + std::to_string(info.param.host);
                         });

TEST(ConvertHostPixels, FirstHostRowBecomesTheBottomImageRow) {
  const int width = 3;
  const int height = 4;
  // Host rows hold 10, 20, 30 and 40 from the first to the last, so a row can be recognised by its
  // value.
  const auto host = RawHostFrame(width, height, [](int r, int) { return 10u * (r + 1); });
  const auto image = Convert(host, width, height);
  for (int y = 0; y < height; ++y) {
    SCOPED_TRACE("image row " + std::to_string(y));
    // Image row 0 must hold 40, from the last host row, and image row 3 must hold 10, from the
    // first.
    for (int i = 0; i < 3 * width; ++i) EXPECT_EQ(image[y * 3 * width + i], 10 * (height - y));
  }
}

TEST(ConvertHostPixels, ColumnsAndChannelsKeepTheirPlaces) {
  const int width = 5;
  // With a single row the vertical flip changes nothing, which leaves columns and channels to be
  // tested. The low byte is the index i, from 0 to 14, and 0xAB above it must vanish: column 2,
  // channel 1 has to read 7.
  const auto host = RawHostFrame(width, 1, [](int, int i) { return 0xAB00u + i; });
  const auto image = Convert(host, width, 1);
  for (int x = 0; x < width; ++x) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(image[3 * x + k], 3 * x + k) << "x " << x << " k " << k;
  }
}

// The tools' own conversion from an image is the inverse: a round trip gives the image back,
// whatever the bytes above each value hold.
class RoundTripTest : public testing::TestWithParam<cv::Size> {};

TEST_P(RoundTripTest, ImageThroughHostLayoutComesBackUnchanged) {
  const cv::Size size = GetParam();
  cv::Mat image(size, CV_8UC3);
  // The seed comes from the size, so each case gets the same noise in every run. The upper bound
  // of the fill is exclusive: 256 gives bytes from 0 to 255.
  cv::RNG rng(static_cast<std::uint64_t>(size.area()));
  rng.fill(image, cv::RNG::UNIFORM, 0, 256);
  // The lowest byte of both patterns is zero, which leaves it free for the pixel value.
  for (const std::uint32_t upper : {0u, 0xABCDEF00u}) {
    SCOPED_TRACE("upper bytes " + std::to_string(upper));
    const auto host = HostFrameBuffer::FromImage(image, upper);
    ASSERT_EQ(host.size(), 12u * static_cast<std::size_t>(size.area()));
    HostFrame frame;
    const IplImage* converted = frame.Convert(host.data(), size.width, size.height);
    // cvarrToMat wraps the pixels without copying them, so `frame` has to outlive `result`.
    const cv::Mat result = cv::cvarrToMat(converted);
    // The infinity norm is the largest difference of any byte, so zero means the images are
    // identical.
    EXPECT_EQ(cv::norm(result, image, cv::NORM_INF), 0.0);
  }
}

// A row of 641 pixels is 1923 bytes, not a multiple of 4, so a conversion that padded its rows
// would shift the picture here.
INSTANTIATE_TEST_SUITE_P(Sizes, RoundTripTest,
                         testing::Values(cv::Size(1, 1), cv::Size(2, 3), cv::Size(5, 4),
                                         cv::Size(641, 479)),
                         [](const testing::TestParamInfo<cv::Size>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

TEST(MakeFrameHeader, OpenCvTakesItAsAnUnpaddedBgrImage) {
  std::vector<unsigned char> data(3 * 7 * 5);
  IplImage header = MakeFrameHeader(7, 5, data.data());
  EXPECT_EQ(header.nSize, static_cast<int>(sizeof(IplImage)));
  EXPECT_EQ(header.nChannels, 3);
  EXPECT_EQ(header.depth, IPL_DEPTH_8U);
  EXPECT_EQ(header.dataOrder, 0);
  EXPECT_EQ(header.origin, 0);
  EXPECT_EQ(header.align, 4);
  EXPECT_STREQ(header.colorModel, "RGB");
  EXPECT_STREQ(header.channelSeq, "RGB");
  // 7 pixels of 3 bytes make 21, and 5 such rows make 105. Rounding up to the 4 in `align` would
  // give 24; OpenCV steps through the rows by widthStep.
  EXPECT_EQ(header.widthStep, 21);
  EXPECT_EQ(header.imageSize, 105);
  EXPECT_EQ(header.roi, nullptr);
  EXPECT_EQ(header.imageDataOrigin, nullptr);
  // cvarrToMat needs a valid header, so a bad one stops the test here.
  ASSERT_TRUE(CV_IS_IMAGE(&header));
  const cv::Mat mat = cv::cvarrToMat(&header);
  EXPECT_EQ(mat.type(), CV_8UC3);
  EXPECT_EQ(mat.size(), cv::Size(7, 5));
  EXPECT_EQ(mat.step[0], 21u);
  // The same address shows that the pixels were wrapped and not copied.
  EXPECT_EQ(mat.data, data.data());
}

// The second frame is smaller than the first, so a size or row step kept from the 8x6 frame would
// show in the header or in the pixels.
TEST(HostFrame, ReusedForAFrameOfAnotherSize) {
  HostFrame frame;
  cv::Mat large(6, 8, CV_8UC3, cv::Scalar(1, 2, 3));
  frame.Convert(HostFrameBuffer::FromImage(large).data(), 8, 6);
  cv::Mat small(2, 3, CV_8UC3, cv::Scalar(7, 8, 9));
  // One odd pixel in the corner makes the picture asymmetric; in a flat colour a missing flip
  // would go unnoticed.
  small.at<cv::Vec3b>(0, 0) = cv::Vec3b(40, 50, 60);
  // The host buffer is a temporary that ends with this statement, so the header must not point
  // into it; the pixels have to be held by `frame`.
  const IplImage* header = frame.Convert(HostFrameBuffer::FromImage(small).data(), 3, 2);
  EXPECT_EQ(header->width, 3);
  EXPECT_EQ(header->height, 2);
  EXPECT_EQ(cv::norm(cv::cvarrToMat(header), small, cv::NORM_INF), 0.0);
}

// The fixture itself: values land where the layout puts them, little-endian.
TEST(HostFrameBuffer, StoresValuesBottomRowFirstLittleEndian) {
  HostFrameBuffer frame(4, 3);
  frame.SetValue(1, 0, 2, 0x04030201u);  // top row, column 1, channel 2
  // With three rows stored bottom-up the top row is the third, index 2. That gives (2 * 4 + 1) * 3
  // + 2 = 29 values before this one, or 116 bytes.
  const std::size_t offset = ((2 * 4 + 1) * 3 + 2) * 4;
  const unsigned char expected[4] = {1, 2, 3, 4};
  EXPECT_EQ(std::memcmp(frame.data() + offset, expected, 4), 0);
  EXPECT_EQ(frame.Value(1, 0, 2), 0x04030201u);
}

TEST(HostRecords, ReadsOnlyTheRecordsThatHoldAMarker) {
  host::OutputBuffer out{};
  EXPECT_TRUE(host::IsAllZero(out));
  // An identity rotation stored by columns, the translation 0.5, -1, 30 in elements 12 to 14, and
  // the id in element 15, where a plain matrix would have 1.
  double record[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, -1, 30, 6};
  // Records 0 and 1 stay empty, so the reader has to pass over empty records instead of stopping
  // at the first. The memcpy avoids treating a byte buffer as doubles.
  std::memcpy(out.data() + 2 * sizeof record, record, sizeof record);
  const auto markers = host::ReadMarkerRecords(out);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].index, 2u);
  EXPECT_EQ(markers[0].id, 6);
  EXPECT_EQ(markers[0].values[14], 30);
  EXPECT_FALSE(host::IsAllZero(out));
}

}  // namespace
}  // namespace pemko
