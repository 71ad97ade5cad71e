#include "marker/pose_selection.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "marker/pose.h"
#include "marker/pose_refinement.h"
#include "marker/rotation.h"

namespace pemko {

namespace {

// Distinct minima of the reprojection error lie degrees apart; two polishes that end closer
// than this have reached the same one.
constexpr double kSameMinimumRadians = 1e-3;

// A fit that is not a number (degenerate corners) loses to any other.
bool BetterBy(const PlanarPose& a, const PlanarPose& b, double margin) {
  return std::isnan(b.rms) ? !std::isnan(a.rms) : a.rms + margin < b.rms;
}

bool PreferFirst(const PlanarPose& a, const PlanarPose& b, double equalFitMargin,
                 const PoseCamera& camera) {
  if (BetterBy(a, b, equalFitMargin)) return true;
  if (BetterBy(b, a, equalFitMargin)) return false;
  const bool aUpright = IsUpright(a.rotation, a.translation, camera);
  const bool bUpright = IsUpright(b.rotation, b.translation, camera);
  if (aUpright != bUpright) return aUpright;
  return !(b.rms < a.rms);
}

// Of the solver's poses, the one on the other side of the ambiguity from `pose`.
std::size_t FartherFrom(const std::vector<PlanarPose>& poses, const PlanarPose& pose) {
  return RotationAngleBetween(poses[0].rotation, pose.rotation) >
                 RotationAngleBetween(poses[1].rotation, pose.rotation)
             ? 0
             : 1;
}

// The polished other side, unless its polish ran into the kept pose: then the view has one
// minimum only, and the solver's own other pose is reported, with its larger error.
PlanarPose OtherSide(const PlanarPose& kept, const PlanarPose& polished, const PlanarPose& raw) {
  return RotationAngleBetween(kept.rotation, polished.rotation) < kSameMinimumRadians ? raw
                                                                                     : polished;
}

}  // namespace

PoseChoice BestFitPose(const CvPoint2D32f corners[4], const PoseCamera& camera,
                       double equalFitMargin) {
  const std::vector<PlanarPose> raw = PlanarSolutions(corners, camera);
  if (raw.empty()) return {IterativePose(corners, camera), std::nullopt};
  std::vector<PlanarPose> polished = raw;
  for (PlanarPose& pose : polished) PolishPose(corners, camera, pose);
  if (polished.size() == 1) return {polished[0], std::nullopt};

  const std::size_t kept = PreferFirst(polished[0], polished[1], equalFitMargin, camera) ? 0 : 1;
  const std::size_t other = 1 - kept;
  return {polished[kept], OtherSide(polished[kept], polished[other], raw[other])};
}

PoseChoice SteeredOrOtherPose(const CvPoint2D32f corners[4], const PoseCamera& camera,
                              const PlanarPose& steered) {
  const std::vector<PlanarPose> raw = PlanarSolutions(corners, camera);
  if (raw.size() < 2) return {steered, std::nullopt};
  const PlanarPose& rawOther = raw[FartherFrom(raw, steered)];
  PlanarPose other = rawOther;
  PolishPose(corners, camera, other);
  if (BetterBy(other, steered, kClearlyBetterMargin)) return {other, steered};
  return {steered, OtherSide(steered, other, rawOther)};
}

void FitTranslationsToCorners(const CvPoint2D32f corners[4], const PoseCamera& camera,
                              PoseChoice& choice) {
  auto fit = [&](PlanarPose& pose) {
    pose.rms = RefineSquareTranslation(corners, camera, pose.rotation, pose.translation);
    if (std::isnan(pose.rms)) {
      pose.rms = ReprojectionRms(corners, camera, pose.rotation, pose.translation);
    }
  };
  fit(choice.pose);
  if (choice.alternative) fit(*choice.alternative);
}

namespace {

// The best-fit choice on poseCorners, translations fitted to the traced corners.
PoseChoice BestFitWithTranslationsOn(const CvPoint2D32f traced[4],
                                     const CvPoint2D32f poseCorners[4], const PoseCamera& camera,
                                     double equalFitMargin) {
  PoseChoice choice = BestFitPose(poseCorners, camera, equalFitMargin);
  FitTranslationsToCorners(traced, camera, choice);
  return choice;
}

}  // namespace

PoseChoice BestFitPoseOnTracedCorners(const CvPoint2D32f corners[4], const PoseCamera& camera,
                                      double equalFitMargin) {
  CvPoint2D32f outline[4];
  CornersOnTheOutline(corners, outline);
  return BestFitWithTranslationsOn(corners, outline, camera, equalFitMargin);
}

PoseChoice BestFitPoseOnRefinedCorners(const CvPoint2D32f corners[4], const CvPoint2D32f refined[4],
                                       bool refinedAlone, const PoseCamera& camera,
                                       double equalFitMargin) {
  return OnRefinedElseOutline(corners, refined, refinedAlone, camera,
                              [&](const CvPoint2D32f* poseCorners) {
                                return BestFitPose(poseCorners, camera, equalFitMargin);
                              });
}

bool TracedCornersAreNotTheMarkers(QuadCategory category, const CvPoint2D32f traced[4],
                                   const CvPoint2D32f refined[4]) {
  if (category != QUAD_COMPLETE) return true;
  for (int k = 0; k < 4; ++k) {
    if (std::hypot(refined[k].x - traced[k].x, refined[k].y - traced[k].y) > kFarRefinementShift) {
      return true;
    }
  }
  return false;
}

}  // namespace pemko
