// The plug-in's C entry points, reached only through dlopen as a host reaches them.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/fresh_plugin.h"
#include "render/render.h"
#include "support/photo_quad_frames.h"
#include "support/thread_count.h"

namespace pemko::test {
namespace {

using host::HostFrameBuffer;
using host::IsAllZero;

class EntryPointsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(plugin.Load()); }

  FreshPlugin plugin;
};

HostFrameBuffer UniformFrame(int width, int height, unsigned char value) {
  return HostFrameBuffer::FromImage(cv::Mat(height, width, CV_8UC3, cv::Scalar::all(value)));
}

HostFrameBuffer NoiseFrame(int width, int height) {
  cv::Mat image(height, width, CV_8UC3);
  cv::RNG rng(7);
  rng.fill(image, cv::RNG::UNIFORM, 0, 256);
  return HostFrameBuffer::FromImage(image);
}

TEST_F(EntryPointsTest, ProcessBeforeAnyInitWritesZeros) {
  const auto frame = NoiseFrame(64, 48);
  EXPECT_TRUE(IsAllZero(plugin.Process(frame)));
}

TEST_F(EntryPointsTest, FramesWithoutMarkersGiveZeros) {
  plugin.Init(160, 120);
  for (const auto& frame : {UniformFrame(160, 120, 0), UniformFrame(160, 120, 255),
                            UniformFrame(160, 120, 128), NoiseFrame(160, 120)}) {
    EXPECT_TRUE(IsAllZero(plugin.Process(frame)));
  }
}

TEST_F(EntryPointsTest, NullPixelsGiveZeros) {
  plugin.Init(64, 48);
  EXPECT_TRUE(IsAllZero(plugin.Process(nullptr)));
}

// Sizes OpenCV refuses to allocate: the failure happens inside init or process and must reach
// neither the host nor the output buffer.
struct BadSizeCase {
  std::string name;
  cv::Size size;
  bool goodInitFirst;  // the bad size comes as a later init (re-configured in process)
};

void PrintTo(const BadSizeCase& c, std::ostream* os) { *os << c.name; }

class BadSizeTest : public EntryPointsTest, public testing::WithParamInterface<BadSizeCase> {};

TEST_P(BadSizeTest, ErrorIsCaughtAndALaterGoodSizeWorks) {
  const BadSizeCase c = GetParam();
  if (c.goodInitFirst) {
    plugin.Init(64, 48);
    EXPECT_TRUE(IsAllZero(plugin.Process(NoiseFrame(64, 48))));
  }
  plugin.Init(c.size.width, c.size.height);
  const std::vector<unsigned char> pixels(12 * 64 * 48);
  EXPECT_TRUE(IsAllZero(plugin.Process(pixels.data())));
  EXPECT_TRUE(IsAllZero(plugin.Process(pixels.data())));

  plugin.Init(32, 24);
  EXPECT_TRUE(IsAllZero(plugin.Process(NoiseFrame(32, 24))));
}

INSTANTIATE_TEST_SUITE_P(Sizes, BadSizeTest,
                         testing::ValuesIn(std::vector<BadSizeCase>{
                             {"NegativeWidthFirst", {-5, 10}, false},
                             {"NegativeHeightFirst", {10, -5}, false},
                             {"NegativeWidthLater", {-5, 10}, true},
                             {"BothNegativeLater", {-1, -1}, true},
                         }),
                         [](const testing::TestParamInfo<BadSizeCase>& info) {
                           return info.param.name;
                         });

TEST_F(EntryPointsTest, ZeroSizeIsCaught) {
  plugin.Init(0, 0);
  const std::vector<unsigned char> pixels(12);
  EXPECT_TRUE(IsAllZero(plugin.Process(pixels.data())));
  plugin.Init(64, 48);
  EXPECT_TRUE(IsAllZero(plugin.Process(NoiseFrame(64, 48))));
}

// Rendered frames: markers at known poses, the truth exact.
render::PlacedMarker Placed(const render::Camera& camera, int id, cv::Point2d centre, double side,
                            double roll) {
  render::PoseLayout layout;
  layout.centre = centre;
  layout.side = side;
  layout.tiltBack = 25;  // lying back, as on a table: the pose the library prefers
  layout.roll = roll;
  return {id, render::MakePose(camera, layout), {}};
}

render::Frame Render(const render::Camera& camera, const render::Scene& scene) {
  return render::RenderFrame(camera, render::MakeBackground(camera.Size(), {}), scene);
}

// Above the image centre, so that a frame the wrong way up would give the wrong pose.
render::Frame OneMarker(const render::Camera& camera, int id, double shift = 0) {
  render::Scene scene;
  scene.markers.push_back(Placed(camera, id, {0.5 * camera.width + shift, 0.35 * camera.height},
                                 0.3 * camera.height, 20 + 40 * id));
  return Render(camera, scene);
}

// The library runs on the host's thread: loading it, init and frames with markers to find leave
// the process with the threads it had.
TEST(EntryPointsThreadsTest, InitAndProcessStartNoThread) {
  const render::Camera camera{1280, 720, 0.86};
  const HostFrameBuffer frame = HostFrameBuffer::FromImage(OneMarker(camera, 3).image);

  const std::size_t before = ThreadCount();
  FreshPlugin plugin;
  ASSERT_TRUE(plugin.Load());
  plugin.Init(camera.width, camera.height);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(host::ReadMarkerRecords(plugin.Process(frame)).size(), 1u);
  }
  EXPECT_EQ(ThreadCount(), before);
}

// dlclose unloads the library: nothing of it stays mapped, and each new load starts from a fresh
// global detector, which writes zeros until init although the unloaded one had been configured
// and had found the marker.
TEST(PluginLifecycleTest, UnloadRemovesTheLibraryAndAReloadStartsFresh) {
  const render::Camera camera{640, 480, 0.86};
  const HostFrameBuffer frame = HostFrameBuffer::FromImage(OneMarker(camera, 5).image);

  ASSERT_FALSE(IsPluginLoaded());
  for (int load = 0; load < 3; ++load) {
    SCOPED_TRACE("load " + std::to_string(load));
    {
      FreshPlugin plugin;
      ASSERT_TRUE(plugin.Load());
      EXPECT_TRUE(IsPluginLoaded());
      EXPECT_TRUE(IsAllZero(plugin.Process(frame)));
      plugin.Init(camera.width, camera.height);
      const auto markers = host::ReadMarkerRecords(plugin.Process(frame));
      ASSERT_EQ(markers.size(), 1u);
      EXPECT_EQ(markers[0].id, 5);
    }
    EXPECT_FALSE(IsPluginLoaded());
  }
}

// The record against the rendered pose: rotation to a few hundredths, translation to 2 % of the
// distance.
void ExpectRecordHoldsPose(const host::HostRecord& record, const render::Pose& pose) {
  const cv::Matx33d rotation = render::RotationOf(pose);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      EXPECT_NEAR(record.values[4 * column + row], rotation(row, column), 0.05)
          << "R(" << row << ", " << column << ")";
    }
    EXPECT_NEAR(record.values[12 + row], pose.tvec[row], 0.02 * cv::norm(pose.tvec)) << row;
  }
  EXPECT_EQ(record.values[3], 0.0);
  EXPECT_EQ(record.values[7], 0.0);
  EXPECT_EQ(record.values[11], 0.0);
}

// A white frame with a black square holding a white one at each end of its longer side.
HostFrameBuffer FrameWithSquares(int width, int height) {
  cv::Mat image(std::min(width, height), std::max(width, height), CV_8UC3, cv::Scalar::all(255));
  for (int x : {10, image.cols - 60}) {
    cv::rectangle(image, cv::Rect(x, 5, 50, 50), cv::Scalar::all(0), cv::FILLED);
    cv::rectangle(image, cv::Rect(x + 10, 15, 30, 30), cv::Scalar::all(255), cv::FILLED);
  }
  if (height > width) image = image.t();
  return HostFrameBuffer::FromImage(image);
}

// Sizes beyond the largest frame side: the detector refuses them, process writes zeros without
// reading the frame, and a later init with an accepted size works. Wider frames overflowed the
// 32-bit cross products of the polygon approximation, and code reading threw from OpenCV's warp.
class RefusedSizeTest : public EntryPointsTest, public testing::WithParamInterface<cv::Size> {};

TEST_P(RefusedSizeTest, ProcessWritesZerosAndALaterSizeWorks) {
  const cv::Size size = GetParam();
  plugin.Init(size.width, size.height);
  const HostFrameBuffer frame = FrameWithSquares(size.width, size.height);
  EXPECT_TRUE(IsAllZero(plugin.Process(frame)));
  EXPECT_TRUE(IsAllZero(plugin.Process(frame)));

  const render::Camera camera{640, 480, 0.86};
  const render::Frame marker = OneMarker(camera, 2);
  plugin.Init(camera.width, camera.height);
  const auto markers =
      host::ReadMarkerRecords(plugin.Process(HostFrameBuffer::FromImage(marker.image)));
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].id, 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RefusedSizeTest,
                         testing::Values(cv::Size(46400, 8), cv::Size(8, 46400),
                                         cv::Size(32767, 64), cv::Size(64, 32767)),
                         [](const testing::TestParamInfo<cv::Size>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

TEST_F(EntryPointsTest, LargestSidesAreProcessed) {
  for (const cv::Size size : {cv::Size(32766, 64), cv::Size(64, 32766)}) {
    plugin.Init(size.width, size.height);
    EXPECT_TRUE(IsAllZero(plugin.Process(FrameWithSquares(size.width, size.height))));
  }
}

class RenderedMarkerTest : public EntryPointsTest, public testing::WithParamInterface<int> {};

TEST_P(RenderedMarkerTest, RecordGivesTheIdAndThePose) {
  const int id = GetParam();
  const render::Camera camera{640, 480, 0.86};
  const render::Frame frame = OneMarker(camera, id);
  plugin.Init(camera.width, camera.height);
  const auto markers =
      host::ReadMarkerRecords(plugin.Process(HostFrameBuffer::FromImage(frame.image)));
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].index, 0u);
  EXPECT_EQ(markers[0].id, id);
  EXPECT_EQ(markers[0].values[15], id);
  ExpectRecordHoldsPose(markers[0], frame.truth.markers[0].pose);
}

INSTANTIATE_TEST_SUITE_P(Ids, RenderedMarkerTest, testing::Range(0, 8),
                         [](const testing::TestParamInfo<int>& info) {
                           return "id" + std::to_string(info.param);
                         });

// The plug-in keeps the pose that fits the corners whichever way the marker is tilted, forwards
// and sideways too (degrees of the tilt axis from the image's x axis; 0 leans it forwards).
class TiltedMarkerTest : public EntryPointsTest, public testing::WithParamInterface<int> {};

TEST_P(TiltedMarkerTest, RecordGivesThePose) {
  const render::Camera camera{640, 480, 0.86};
  render::Scene scene;
  scene.markers.push_back(
      {2,
       render::PlacePose(camera, {300, 220}, 70,
                         render::TiltRotation(GetParam(), 20) * render::FacingRotation(40)),
       {}});
  const render::Frame frame = Render(camera, scene);
  plugin.Init(camera.width, camera.height);
  const auto markers =
      host::ReadMarkerRecords(plugin.Process(HostFrameBuffer::FromImage(frame.image)));
  ASSERT_EQ(markers.size(), 1u);
  ExpectRecordHoldsPose(markers[0], frame.truth.markers[0].pose);
}

INSTANTIATE_TEST_SUITE_P(Axes, TiltedMarkerTest, testing::Values(0, 45, 90, 135, 180, 225, 270, 315),
                         [](const testing::TestParamInfo<int>& info) {
                           return "axis" + std::to_string(info.param);
                         });

TEST_F(EntryPointsTest, UpperBytesOfTheHostValuesAreIgnored) {
  const render::Camera camera{640, 480, 0.86};
  const render::Frame frame = OneMarker(camera, 6);
  plugin.Init(camera.width, camera.height);
  const auto plain = plugin.Process(HostFrameBuffer::FromImage(frame.image));
  ASSERT_TRUE(plugin.Reload());
  plugin.Init(camera.width, camera.height);
  const auto noisy = plugin.Process(HostFrameBuffer::FromImage(frame.image, 0x5A5A5A00u));
  EXPECT_FALSE(IsAllZero(plain));
  EXPECT_EQ(noisy, plain);
}

TEST_F(EntryPointsTest, TwelveMarkersFillTheTenRecords) {
  const render::Camera camera{1280, 720, 0.86};
  render::Scene scene;
  for (int k = 0; k < 12; ++k) {
    scene.markers.push_back(
        Placed(camera, k % 8, {160.0 + 320 * (k % 4), 120.0 + 240 * (k / 4)}, 150, 10 * k));
  }
  const render::Frame frame = Render(camera, scene);
  plugin.Init(camera.width, camera.height);
  const auto markers =
      host::ReadMarkerRecords(plugin.Process(HostFrameBuffer::FromImage(frame.image)));
  ASSERT_EQ(markers.size(), 10u);
  std::vector<int> placed(8, 0);
  for (const auto& m : scene.markers) ++placed[static_cast<std::size_t>(m.id)];
  for (std::size_t k = 0; k < markers.size(); ++k) {
    EXPECT_EQ(markers[k].index, k);
    ASSERT_GE(markers[k].id, 0);
    ASSERT_LT(markers[k].id, 8);
    EXPECT_GE(--placed[static_cast<std::size_t>(markers[k].id)], 0) << "id " << markers[k].id;
  }
}

// A second init of the same size leaves tracking as it was: the barely moved marker is kept with
// the pose of the first frame, just as without that init (decoded afresh, its pose would differ).
TEST_F(EntryPointsTest, SecondInitWithTheSameSizeChangesNothing) {
  const render::Camera camera{640, 480, 0.86};
  const auto first = HostFrameBuffer::FromImage(OneMarker(camera, 4).image);
  const auto moved = HostFrameBuffer::FromImage(OneMarker(camera, 4, 0.6).image);

  plugin.Init(camera.width, camera.height);
  ASSERT_FALSE(IsAllZero(plugin.Process(first)));
  const auto tracked = plugin.Process(moved);

  ASSERT_TRUE(plugin.Reload());
  plugin.Init(camera.width, camera.height);
  ASSERT_NE(plugin.Process(moved), tracked) << "the test cannot tell tracking from decoding";

  ASSERT_TRUE(plugin.Reload());
  plugin.Init(camera.width, camera.height);
  plugin.Process(first);
  plugin.Init(camera.width, camera.height);
  EXPECT_EQ(plugin.Process(moved), tracked);
}

TEST_F(EntryPointsTest, InitWithAnotherSizeReconfiguresTheDetector) {
  const render::Camera small{640, 480, 0.86};
  const render::Camera large{1024, 768, 0.86};
  const render::Frame smallFrame = OneMarker(small, 2);
  const render::Frame largeFrame = OneMarker(large, 7);
  for (const auto* camera : {&small, &large, &small}) {
    const render::Frame& frame = camera == &small ? smallFrame : largeFrame;
    SCOPED_TRACE(std::to_string(camera->width) + "x" + std::to_string(camera->height));
    plugin.Init(camera->width, camera->height);
    const auto markers =
        host::ReadMarkerRecords(plugin.Process(HostFrameBuffer::FromImage(frame.image)));
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].id, frame.truth.markers[0].id);
    // The camera model follows the size: the pose is right only with the new focal length.
    ExpectRecordHoldsPose(markers[0], frame.truth.markers[0].pose);
  }
}

// A host video that cuts from a marker to a photograph: the quad the photograph holds where the
// marker was gives no record, in that frame or the next.
class PhotographCutTest : public EntryPointsTest, public testing::WithParamInterface<PhotoCut> {};

TEST_P(PhotographCutTest, PhotographAfterTheMarkerFrameGivesZeros) {
  const PhotoCut& c = GetParam();
  const cv::Mat photo = SharedPhotograph(c.photo, c.size);
  if (photo.empty()) GTEST_SKIP() << "PEMKO_SHARED_DATA has no " << c.photo;
  Detector finder;
  finder.SetResolutionAndFOV(c.size.width, c.size.height, 0.86, 400, 10);
  const auto quad = LargestMarkerSizedQuad(finder, photo, false, 30);
  ASSERT_TRUE(quad) << "no quad of marker size in the photograph";
  const HostFrameBuffer marked =
      HostFrameBuffer::FromImage(PasteMarker(photo, 5, Shifted(*quad, {3, 2})));
  const HostFrameBuffer photograph = HostFrameBuffer::FromImage(photo);

  plugin.Init(c.size.width, c.size.height);
  // Each frame alone: the marker, and nothing in the photograph.
  ASSERT_TRUE(IsAllZero(plugin.Process(photograph)));
  const auto markers = host::ReadMarkerRecords(plugin.Process(marked));
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].id, 5);
  // The cut.
  EXPECT_TRUE(IsAllZero(plugin.Process(photograph)));
  EXPECT_TRUE(IsAllZero(plugin.Process(photograph)));
}

INSTANTIATE_TEST_SUITE_P(Photographs, PhotographCutTest, testing::ValuesIn(PhotoCuts()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pemko::test
