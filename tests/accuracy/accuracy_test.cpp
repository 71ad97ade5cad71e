// How well the detector does on rendered 1280 x 720 frames with exact truth, per tilt bucket and
// direction: the markers found, the corner error, the pose error and how well the square drawn
// from the OpenGL matrices covers the detected corners, for every configuration of the detector
// (path, pose selection) side by side, on clean, blurred and noisy frames. The figures are
// printed as Markdown tables; README.md quotes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "accuracy/accuracy_measure.h"
#include "accuracy/accuracy_scenes.h"
#include "pemko.h"
#include "render/frame.h"
#include "render/pose.h"

namespace pemko::test {
namespace {

// 256 frames hold 1568 markers, 261 in each tilt bucket; the sanitized build, many times slower,
// looks at the first 64.
#if defined(PEMKO_SANITIZED_BUILD)
constexpr int kFrames = 256;
#else
constexpr int kFrames = 256;
#endif
constexpr std::uint32_t kSeed = 20240601;

// Detection, whatever the pose selection.
constexpr double kMinFound = 0.97;
constexpr double kMinFoundInBucket = 0.95;
constexpr double kMaxStrayFraction = 0.01;
constexpr double kMaxCornerRms = 0.7;
// Poses, for the configurations and conditions that bound them.
struct PoseBounds {
  double wrongShare;         // more than 10 degrees off, in every tilt bucket
  double rotationMedian;     // degrees, over all markers
  double reprojectionWorst;  // pixels, RMS of the model corners projected with the pose
                             // against the marker's own corners, over all markers
};
// Over every condition of the accuracy test: the square drawn through the OpenGL matrices with
// the pixel-centred projection within kDrawnSquarePixels of every marker's corners, the
// position median within 1.5 % of the distance.
constexpr double kMaxTranslationMedian = 1.5;  // per cent of the distance

// The goal is best-fit poses at most 0.5 % wrong at every tilt, 0.25 degrees off at the median,
// and every pose within 0.5 px RMS of its own corners on clean frames. Both paths' unrefined
// corners take their poses' rotations from the same corners refined on the grey frame: medians of
// 0.02 degrees clean and blurred by 1.5 px, 0.05 noisy, at most 0.03 / 0.04 / 0.06 in any tilt
// bucket, none wrong; their translations fitted to the unrefined corners leave RMS up to 0.40 px
// clean and noisy, 0.75 px blurred. The bounds sit a little above those figures.
constexpr PoseBounds kContourClean{0.005, 0.04, 0.5};
constexpr PoseBounds kContourNoisy{0.005, 0.07, 0.5};
constexpr PoseBounds kContourBlurred{0.005, 0.04, 0.85};
// Sub-pixel corners take both paths to the same medians (0.02 degrees, 0.05 on noisy frames),
// and their poses to RMS at most 0.11 px.
constexpr PoseBounds kRefined{0.005, 0.04, 0.2};
constexpr PoseBounds kRefinedNoisy{0.005, 0.07, 0.2};

// Shares of wrong poses are bounded over buckets of at least this many markers found: below it
// a single marker is half a per cent, and the sanitized build's buckets (65 markers) leave them
// to the full run.
constexpr int kMinMarkersForShare = 200;

constexpr double kZNear = 1;
constexpr double kZFar = 10000;

// One column of the tables: a detector set up one way, and the pose bounds it keeps within, by
// condition (none: its pose figures are printed, not bounded).
struct Configuration {
  std::string name;
  bool useSegments = false;
  std::function<void(Detector&)> setUp;
  std::map<std::string, PoseBounds> poseBounds;
};

std::function<void(Detector&)> Selecting(PoseSelection selection, bool refineCorners = false) {
  return [selection, refineCorners](Detector& detector) {
    detector.SetPoseSelection(selection);
    detector.SetCornerRefinement(refineCorners);
  };
}

std::vector<Configuration> Configurations() {
  return {{"approx, best fit",
           false,
           Selecting(POSE_BEST_FIT),
           {{"Clean", kContourClean}, {"Blurred", kContourBlurred}, {"Noisy", kContourNoisy}}},
          {"approx, upright jitter", false, Selecting(POSE_UPRIGHT_JITTER), {}},
          {"segments, best fit",
           true,
           Selecting(POSE_BEST_FIT),
           {{"Clean", kContourClean}, {"Blurred", kContourBlurred}, {"Noisy", kContourNoisy}}},
          {"segments, upright jitter", true, Selecting(POSE_UPRIGHT_JITTER), {}},
          {"approx, best fit, refined",
           false,
           Selecting(POSE_BEST_FIT, true),
           {{"Clean", kRefined}, {"Blurred", kRefined}, {"Noisy", kRefinedNoisy}}},
          {"segments, best fit, refined",
           true,
           Selecting(POSE_BEST_FIT, true),
           {{"Clean", kRefined}, {"Blurred", kRefined}, {"Noisy", kRefinedNoisy}}}};
}

struct Condition {
  std::string name;
  double blur;
  double noise;
};

void PrintTo(const Condition& c, std::ostream* os) { *os << c.name; }

// The background photographs when the shared data are at hand, seeded clutter otherwise.
std::vector<cv::Mat> SharedPhotographs(cv::Size size) {
  const char* shared = std::getenv("PEMKO_SHARED_DATA");
  if (shared == nullptr) return {};
  return Photographs((std::filesystem::path(shared) / "backgrounds").string(), size);
}

using Outcomes = std::vector<FrameOutcome>;  // one per frame, for one configuration

struct Row {
  std::string name;
  MarkerFilter filter;
};

// A row per tilt kind, one for each bucket that leans several ways, one for each way over all
// its tilts, and one for all.
std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (int bucket = 0; bucket < kTiltBucketCount; ++bucket) {
    int kinds = 0;
    for (const TiltKind& kind : TiltKinds()) {
      if (kind.bucket != bucket) continue;
      ++kinds;
      char name[64];
      std::snprintf(name, sizeof(name), "%2.0f° %s", kTiltBuckets[bucket],
                    DirectionName(kind.direction).c_str());
      rows.push_back({name, [kind](const MarkerOutcome& m) { return m.kind == kind; }});
    }
    if (kinds > 1) {
      char name[64];
      std::snprintf(name, sizeof(name), "%2.0f° all", kTiltBuckets[bucket]);
      rows.push_back({name, [bucket](const MarkerOutcome& m) { return m.kind.bucket == bucket; }});
    }
  }
  for (TiltDirection d : {TiltDirection::Back, TiltDirection::Forward, TiltDirection::Sideways}) {
    rows.push_back({"5-45° " + DirectionName(d),
                    [d](const MarkerOutcome& m) { return m.kind.direction == d; }});
  }
  rows.push_back({"all", [](const MarkerOutcome&) { return true; }});
  return rows;
}

bool InBucket(const MarkerOutcome& m, int bucket) { return m.kind.bucket == bucket; }

std::string Format(const char* format, double a, double b = 0) {
  char text[96];
  std::snprintf(text, sizeof(text), format, a, b);
  return text;
}

void PrintHeading(const std::vector<Configuration>& configurations, const char* first) {
  std::printf("| %s |", first);
  for (const Configuration& c : configurations) std::printf(" %s |", c.name.c_str());
  std::printf("\n|---|");
  for (size_t i = 0; i < configurations.size(); ++i) std::printf("---:|");
  std::printf("\n");
}

// Rotation error median and the share of wrong poses, per tilt kind.
void PrintPoseTable(const std::vector<Configuration>& configurations,
                    const std::vector<Outcomes>& outcomes) {
  PrintHeading(configurations, "tilt");
  for (const Row& row : Rows()) {
    std::printf("| %s |", row.name.c_str());
    for (const Outcomes& o : outcomes) {
      const Figures f = Summarise(o, row.filter);
      std::printf(" %s |", (Format("%.2f° · %.1f %%", f.rotationMedian, 100 * f.WrongShare()) +
                            " of " + std::to_string(f.found))
                               .c_str());
    }
    std::printf("\n");
  }
}

using Cell = std::function<std::string(const Figures& all, const Outcomes& outcomes)>;

// Detection and drawing over all markers.
void PrintSummaryTable(const std::vector<Configuration>& configurations,
                       const std::vector<Outcomes>& outcomes) {
  const std::vector<std::pair<std::string, Cell>> rows{
      {"markers found",
       [](const Figures& f, const Outcomes&) {
         return Format("%.1f %%", 100 * f.FoundShare()) + " of " + std::to_string(f.markers);
       }},
      {"strays", [](const Figures&, const Outcomes& o) { return std::to_string(Strays(o)); }},
      {"corner RMS (inwards)",
       [](const Figures& f, const Outcomes&) {
         return Format("%.3f px (%.3f)", f.cornerRms, f.cornerInward);
       }},
      {"rotation median, 90 %",
       [](const Figures& f, const Outcomes&) {
         return Format("%.2f°, %.2f°", f.rotationMedian, f.rotationP90);
       }},
      {"more than 10° off (their median)",
       [](const Figures& f, const Outcomes&) {
         return Format("%.2f %% (%.0f°)", 100 * f.WrongShare(), f.wrongPoseMedian);
       }},
      {"position error median",
       [](const Figures& f, const Outcomes&) { return Format("%.2f %%", f.translationMedian); }},
      {"drawn square off corners, median, worst",
       [](const Figures& f, const Outcomes&) {
         return Format("%.2f px, %.2f px", f.drawnMedian, f.drawnWorst);
       }},
      {"reprojection RMS on its corners, median, worst",
       [](const Figures& f, const Outcomes&) {
         return Format("%.2f px, %.2f px", f.reprojectionMedian, f.reprojectionWorst);
       }},
      {"drawn square within 1.5 px",
       [](const Figures& f, const Outcomes&) {
         return Format("%.1f %%", f.found > 0 ? 100.0 * f.drawnCovering / f.found : 0.0);
       }},
  };
  PrintHeading(configurations, "all markers");
  for (const auto& [name, cell] : rows) {
    std::printf("| %s |", name.c_str());
    for (const Outcomes& o : outcomes)
      std::printf(" %s |", cell(Summarise(o, [](const MarkerOutcome&) { return true; }), o).c_str());
    std::printf("\n");
  }
}

void ExpectDetectionWithinBounds(const Outcomes& outcomes) {
  const Figures all = Summarise(outcomes, [](const MarkerOutcome&) { return true; });
  EXPECT_GE(all.FoundShare(), kMinFound);
  EXPECT_LE(Strays(outcomes), kMaxStrayFraction * all.markers);
  EXPECT_LE(all.cornerRms, kMaxCornerRms);
  for (int bucket = 0; bucket < kTiltBucketCount; ++bucket) {
    SCOPED_TRACE(Format("tilt %.0f°", kTiltBuckets[bucket]));
    const Figures f = Summarise(outcomes, [bucket](const MarkerOutcome& m) {
      return InBucket(m, bucket);
    });
    EXPECT_GE(f.FoundShare(), kMinFoundInBucket);
  }
}

void ExpectPosesWithinBounds(const Outcomes& outcomes, const PoseBounds& bounds) {
  const Figures all = Summarise(outcomes, [](const MarkerOutcome&) { return true; });
  EXPECT_LE(all.rotationMedian, bounds.rotationMedian);
  EXPECT_LE(all.translationMedian, kMaxTranslationMedian);
  EXPECT_LE(all.drawnWorst, kDrawnSquarePixels);
  EXPECT_LT(all.reprojectionWorst, bounds.reprojectionWorst);
  for (int bucket = 0; bucket < kTiltBucketCount; ++bucket) {
    SCOPED_TRACE(Format("tilt %.0f°", kTiltBuckets[bucket]));
    const Figures f = Summarise(outcomes, [bucket](const MarkerOutcome& m) {
      return InBucket(m, bucket);
    });
    if (f.found >= kMinMarkersForShare) {
      EXPECT_LE(f.wrongPoses, std::floor(bounds.wrongShare * f.found));
    }
  }
}

class AccuracyTest : public ::testing::TestWithParam<Condition> {};

TEST_P(AccuracyTest, FiguresWithinTheirBounds) {
  const Condition& condition = GetParam();
  const render::Camera camera{1280, 720, 0.86};
  const std::vector<AccuracyFrame> frames = AccuracyFrames(camera, kFrames, kSeed);
  const std::vector<cv::Mat> photographs = SharedPhotographs(camera.Size());
  const std::vector<Configuration> configurations = Configurations();
  std::vector<Detector> detectors(configurations.size());
  for (size_t c = 0; c < configurations.size(); ++c) {
    detectors[c].SetResolutionAndFOV(camera.width, camera.height, camera.fov, 400, 10);
    configurations[c].setUp(detectors[c]);
  }

  std::vector<Outcomes> outcomes(configurations.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const render::Frame frame =
        RenderAccuracyFrame(camera, frames[i], i, photographs, condition.blur, condition.noise);
    for (size_t c = 0; c < configurations.size(); ++c) {
      cv::Mat image = frame.image.clone();
      IplImage header = cvIplImage(image);
      detectors[c].DetectMarkers(&header, configurations[c].useSegments, false);
      double projection[16];
      detectors[c].GetPixelCentredProjection(projection, kZNear, kZFar);
      outcomes[c].push_back(Compare(frame.truth, frames[i].kinds, *detectors[c].GetAllMarkers(),
                                    projection, camera.Size()));
    }
  }

  std::printf("\n%s: %zu frames of 0, 1, 4 and 10 markers over %s; rotation error median · "
              "share more than 10° off, of the markers found\n\n",
              condition.name.c_str(), frames.size(),
              photographs.empty() ? "seeded clutter"
                                  : (std::to_string(photographs.size()) + " photographs").c_str());
  PrintPoseTable(configurations, outcomes);
  std::printf("\n");
  PrintSummaryTable(configurations, outcomes);
  std::printf("\n");

  for (size_t c = 0; c < configurations.size(); ++c) {
    SCOPED_TRACE(configurations[c].name);
    ExpectDetectionWithinBounds(outcomes[c]);
    const auto bounds = configurations[c].poseBounds.find(condition.name);
    if (bounds != configurations[c].poseBounds.end())
      ExpectPosesWithinBounds(outcomes[c], bounds->second);
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, AccuracyTest,
                         ::testing::Values(Condition{"Clean", 0, 0}, Condition{"Blurred", 1.5, 0},
                                           Condition{"Noisy", 0, 8}),
                         [](const ::testing::TestParamInfo<Condition>& info) {
                           return info.param.name;
                         });

// The scenes hold what their labels say: each marker within a degree of its bucket's tilt and,
// unless it faces the camera, its face turned within 15 degrees of its direction.
class AccuracySceneTest : public ::testing::TestWithParam<TiltKind> {};

double AngleBetween(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 360.0);
  return std::min(d, 360 - d);
}

TEST_P(AccuracySceneTest, MarkersLeanAsLabelled) {
  const TiltKind kind = GetParam();
  const render::Camera camera{1280, 720, 0.86};
  int markers = 0;
  for (const AccuracyFrame& frame : AccuracyFrames(camera, 40, kSeed)) {
    for (size_t m = 0; m < frame.kinds.size(); ++m) {
      if (!(frame.kinds[m] == kind)) continue;
      ++markers;
      const render::Pose& pose = frame.scene.markers[m].pose;
      EXPECT_NEAR(render::TiltDegrees(pose), kTiltBuckets[kind.bucket], 1.0 + 1e-9);
      if (kind.direction == TiltDirection::Facing) continue;
      const double face = FaceDirectionDegrees(render::RotationOf(pose));
      double nearest = 0;
      switch (kind.direction) {
        case TiltDirection::Back:
          nearest = AngleBetween(face, 270);
          break;
        case TiltDirection::Forward:
          nearest = AngleBetween(face, 90);
          break;
        default:
          nearest = std::min(AngleBetween(face, 0), AngleBetween(face, 180));
      }
      EXPECT_LE(nearest, 15.0 + 1e-9) << "face towards " << face << "°";
    }
  }
  EXPECT_GE(markers, 8);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AccuracySceneTest, ::testing::ValuesIn(TiltKinds()),
                         [](const ::testing::TestParamInfo<TiltKind>& info) {
                           return "Tilt" + std::to_string(static_cast<int>(
                                               kTiltBuckets[info.param.bucket])) +
                                  DirectionName(info.param.direction);
                         });

}  // namespace
}  // namespace pemko::test
