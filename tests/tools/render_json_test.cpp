// JSON forms: truth round-trips exactly, scene files read as documented and refuse bad values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/json.h"
#include "render/projection.h"

namespace pemko::render {
namespace {

using nlohmann::json;

// Checks the JSON forms in both directions. Truth and camera values are turned into JSON and read
// back, and their doubles are compared without a tolerance. Scene documents go one way, through
// ScenesFromJson, which fills a scene list and an error string and returns whether it accepted the
// document. kCamera serves both sides: it turns pixel placements into poses and gives the expected
// values.
const Camera kCamera{800, 600, 0.9};

// The values have fractions with no exact binary form, so a loss of digits on the way through text
// would show. NamesItsFields relies on the order here: marker 0 has id 5 and an edge patch.
FrameTruth SampleTruth() {
  Scene scene;
  PoseLayout layout;
  layout.centre = {123.456789, 321.987654};
  layout.side = 97.3;
  layout.tiltBack = 21.7;
  layout.roll = -33.3;
  scene.markers.push_back({5, MakePose(kCamera, layout), {{PatchKind::Edge, 2, 0.35}}});
  // The same layout is used again, so the second marker keeps side 97.3, tiltBack 21.7 and roll
  // -33.3 and adds a sideways tilt.
  layout.centre = {600.1, 200.2};
  layout.tiltSide = 12.5;
  scene.markers.push_back({0,
                           MakePose(kCamera, layout),
                           {{PatchKind::Corner, 1, 0.2},
                            {PatchKind::Edge, 0, 0.5},
                            {PatchKind::Highlight, 3, 0.3}}});
  return TruthOf(kCamera, scene);
}

TEST(TruthJson, RoundTripsExactly) {
  const FrameTruth truth = SampleTruth();
  // Going through dump and parse puts the number formatting under test too; converting the json
  // value directly would skip the text.
  const FrameTruth back = json::parse(json(truth).dump()).get<FrameTruth>();
  // An ASSERT, because the loop indexes back.markers by the size of truth.markers.
  ASSERT_EQ(back.markers.size(), truth.markers.size());
  for (size_t i = 0; i < truth.markers.size(); ++i) {
    SCOPED_TRACE(i);
    const MarkerTruth& a = truth.markers[i];
    const MarkerTruth& b = back.markers[i];
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.corners, b.corners);
    EXPECT_EQ(a.pose.rvec, b.pose.rvec);
    EXPECT_EQ(a.pose.tvec, b.pose.tvec);
    EXPECT_EQ(a.sidePixels, b.sidePixels);
    EXPECT_EQ(a.tiltDegrees, b.tiltDegrees);
    ASSERT_EQ(a.patches.size(), b.patches.size());
    for (size_t p = 0; p < a.patches.size(); ++p) {
      EXPECT_EQ(a.patches[p].kind, b.patches[p].kind);
      EXPECT_EQ(a.patches[p].index, b.patches[p].index);
      EXPECT_EQ(a.patches[p].fraction, b.patches[p].fraction);
    }
  }
}

TEST(TruthJson, NamesItsFields) {
  const json j = SampleTruth();
  const json& marker = j.at("markers").at(0);
  EXPECT_EQ(marker.at("id"), 5);
  EXPECT_EQ(marker.at("corners").size(), 4u);
  EXPECT_EQ(marker.at("corners").at(0).size(), 2u);
  EXPECT_EQ(marker.at("rvec").size(), 3u);
  EXPECT_EQ(marker.at("tvec").size(), 3u);
  EXPECT_TRUE(marker.at("side").is_number());
  EXPECT_TRUE(marker.at("tilt").is_number());
  EXPECT_EQ(marker.at("patches").at(0).at("kind"), "edge");
}

TEST(CameraJson, RoundTripsAndShowsTheIntrinsics) {
  const json j = kCamera;
  EXPECT_EQ(j.at("focal"), kCamera.Focal());
  // Half the width of 800, with no half-pixel shift.
  EXPECT_EQ(j.at("principal").at(0), 400.0);
  const Camera back = j.get<Camera>();
  EXPECT_EQ(back.width, kCamera.width);
  EXPECT_EQ(back.height, kCamera.height);
  EXPECT_EQ(back.fov, kCamera.fov);
}

TEST(SceneJson, ReadsBothPlacementsAndFrames) {
  const Pose explicitPose = FacingPose(kCamera, {200, 200}, 80);
  // A braced list becomes an object only when its elements are pairs that start with a string. So
  // {"id", 3} is a member, while {400, 300} stays an array. The empty marker list needs
  // json::array(), since empty braces would not make an array.
  const json doc = {
      {"frames",
       {{{"markers",
          {{{"id", 3}, {"centre", {400, 300}}, {"side", 120}, {"tiltBack", 20}, {"roll", 90}},
           {{"id", 6},
            {"rvec", json(explicitPose).at("rvec")},
            {"tvec", json(explicitPose).at("tvec")},
            {"patches", {{{"kind", "corner"}, {"index", 2}, {"fraction", 0.25}}}}}}}},
        {{"markers", json::array()}}}}};
  std::vector<Scene> scenes;
  std::string error;
  ASSERT_TRUE(ScenesFromJson(doc, kCamera, scenes, error)) << error;
  ASSERT_EQ(scenes.size(), 2u);
  ASSERT_EQ(scenes[0].markers.size(), 2u);
  EXPECT_TRUE(scenes[1].markers.empty());

  PoseLayout layout;
  layout.centre = {400, 300};
  layout.side = 120;
  layout.tiltBack = 20;
  layout.roll = 90;
  const Pose built = MakePose(kCamera, layout);
  EXPECT_EQ(scenes[0].markers[0].id, 3);
  // Marker 0 was given by centre, side and angles, so its pose must equal the one MakePose builds
  // from the same numbers, with tiltSide left at its default on both sides.
  EXPECT_EQ(scenes[0].markers[0].pose.tvec, built.tvec);
  EXPECT_EQ(scenes[0].markers[1].pose.rvec, explicitPose.rvec);
  ASSERT_EQ(scenes[0].markers[1].patches.size(), 1u);
  EXPECT_EQ(scenes[0].markers[1].patches[0].kind, PatchKind::Corner);
  EXPECT_EQ(scenes[0].markers[1].patches[0].index, 2);
}

TEST(SceneJson, OneFrameNeedsNoFrameList) {
  const json doc = {{"markers", {{{"id", 1}, {"centre", {100, 100}}}}}};
  std::vector<Scene> scenes;
  std::string error;
  ASSERT_TRUE(ScenesFromJson(doc, kCamera, scenes, error)) << error;
  ASSERT_EQ(scenes.size(), 1u);
  EXPECT_EQ(scenes[0].markers[0].id, 1);
  // The document gives no side, so the default of PoseLayout applies. An untilted marker shows its
  // side at full length, which lets the projection measure it.
  EXPECT_NEAR(SidePixels(ProjectCorners(kCamera, scenes[0].markers[0].pose)), PoseLayout{}.side,
              1e-9);
}

struct BadScene {
  std::string name;
  json marker;
  // A piece of the expected message, not the whole of it.
  std::string says;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadScene.
void PrintTo(const BadScene& c, std::ostream* os) { *os << c.name; }

class BadSceneTest : public ::testing::TestWithParam<BadScene> {};

TEST_P(BadSceneTest, IsRefusedWithAMessage) {
  // The short form without a frame list, holding one marker.
  const json doc = {{"markers", {GetParam().marker}}};
  std::vector<Scene> scenes;
  std::string error;
  EXPECT_FALSE(ScenesFromJson(doc, kCamera, scenes, error));
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

// Each marker holds one value out of range or unknown, and the text looked for names that value or
// its field. Index 4 is just past the edges 0 to 3. The names become test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, BadSceneTest,
    ::testing::Values(
        BadScene{"IdTooLarge", {{"id", 8}, {"centre", {1, 1}}}, "id 8"},
        BadScene{"NegativeId", {{"id", -1}, {"centre", {1, 1}}}, "id -1"},
        BadScene{"ZeroSide", {{"id", 1}, {"centre", {1, 1}}, {"side", 0}}, "side"},
        BadScene{"PatchIndex",
                 {{"id", 1}, {"centre", {1, 1}}, {"patches", {{{"kind", "edge"}, {"index", 4}}}}},
                 "index"},
        BadScene{"PatchFraction",
                 {{"id", 1},
                  {"centre", {1, 1}},
                  {"patches", {{{"kind", "edge"}, {"index", 1}, {"fraction", 1.5}}}}},
                 "fraction"},
        BadScene{"PatchKind",
                 {{"id", 1}, {"centre", {1, 1}}, {"patches", {{{"kind", "blob"}, {"index", 1}}}}},
                 "blob"}),
    [](const ::testing::TestParamInfo<BadScene>& info) { return info.param.name; });

TEST(SceneJson, EmptyFrameListIsRefused) {
  std::vector<Scene> scenes;
  std::string error;
  // A list without frames is refused, unlike a frame without markers, which
  // ReadsBothPlacementsAndFrames accepts.
  EXPECT_FALSE(ScenesFromJson({{"frames", json::array()}}, kCamera, scenes, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace pemko::render
