// Choosing between the two planar poses of a marker: the one that fits its corners, and the one
// that keeps a tracked marker on its side of the mirror ambiguity unless the corners say
// otherwise.
#ifndef PEMKO_MARKER_POSE_SELECTION_H
#define PEMKO_MARKER_POSE_SELECTION_H

#include <opencv2/core/core_c.h>

#include <optional>

#include "marker/planar_poses.h"
#include "marker/traced_outline.h"
#include "pemko.h"

namespace pemko {

// Two fits of a new marker closer than this (RMS, pixels) are taken as equally good, and the
// upright pose wins. Measured by pemko-bench-tie-margin on 1280 x 720 rendered frames with
// photographs behind (clean, and blurred and noisy; both paths; tilts of 0 to 45 degrees in every
// direction; markers of 25-280 px), poses chosen as the detector chooses them: at 0.02 px,
// markers of 55 px and more are as with no tie-break or better (0.03 % more than 10 degrees off
// clean, 0.03 % blurred and noisy against 0.06 %; 0.03-0.06 % at 0.05 px, 0.3-0.5 % at 0.2 px).
// Over all sizes it moves a few wrong poses from markers whose true pose is upright to the
// others (in all 0.30 % against 0.26 % clean, 2.0-2.2 % against 1.9-2.0 % blurred and noisy);
// the fits of markers under about 55 pixels often differ by less than the corners' own error.
constexpr double kEqualFitMargin = 0.02;

// A tracked marker leaves the side its previous pose steered it to only when the other side
// fits the new corners better by more than this (RMS, pixels). On the same frames the wrong
// side fitted better by more than 0.2 px for 0.16 % of the markers under 60 px and never for
// larger ones, while a marker tilted by 20 degrees or more shows a gap of pixels.
constexpr double kClearlyBetterMargin = 0.2;

struct PoseChoice {
  PlanarPose pose;
  std::optional<PlanarPose> alternative;  // the other planar pose, when there is one
};

// Both planar poses, polished on the corners; the better fit, or, on fits closer than
// `equalFitMargin`, the one whose z axis points up the image.
PoseChoice BestFitPose(const CvPoint2D32f corners[4], const PoseCamera& camera,
                       double equalFitMargin = kEqualFitMargin);

// `steered`, solved from the previous pose, unless the planar pose on the other side of the
// mirror ambiguity fits the corners clearly better.
PoseChoice SteeredOrOtherPose(const CvPoint2D32f corners[4], const PoseCamera& camera,
                              const PlanarPose& steered);

// For corners traced on the centres of an outline's boundary pixels, after a choice made on the
// outline's own corners (CornersOnTheOutline): each pose keeps its rotation and has its
// translation fitted to the traced corners, so that the model square still projects onto the
// corners the marker reports (rms measured on them).
void FitTranslationsToCorners(const CvPoint2D32f corners[4], const PoseCamera& camera,
                              PoseChoice& choice);

// BestFitPose for traced corners: chosen on the outline's corners, translations fitted to the
// traced ones. Corners traced half a pixel inside the edges make a square look smaller by the
// same number of pixels on its near and its far side, which no pose of the square explains: the
// best fit to them leans the marker by up to a quarter of a degree at 45 degrees of tilt.
PoseChoice BestFitPoseOnTracedCorners(const CvPoint2D32f corners[4], const PoseCamera& camera,
                                      double equalFitMargin = kEqualFitMargin);

// A pose whose rotation comes from refined corners keeps it while its fit to the corners the
// marker reports stays within this (RMS, pixels).
constexpr double kMaxRmsOnReportedCorners = 0.4;

// A traced corner that the refinement moves farther than this (pixels) is not the marker's: its
// outline was cut short, or ran round what hides the corner. Blur moves the corners of whole
// markers less: on the accuracy test's blurred frames a limit of 1.5 px let poses of refined
// corners draw squares 1.9 px off the reported corners; at 2.5 and 3 px no whole marker passed
// it, and no marker of pemko-compare's hidden-corner scenes stayed more than 10 degrees off.
constexpr double kFarRefinementShift = 3;

// Whether a quad's traced corners are not the marker's own, so that its pose must come from the
// refined corners alone: a corner rebuilt where the contour breaks off (a quad not backed all
// round), or one the refinement moved farther than kFarRefinementShift.
bool TracedCornersAreNotTheMarkers(QuadCategory category, const CvPoint2D32f traced[4],
                                   const CvPoint2D32f refined[4]);

// The rule for traced corners with the same corners refined on the image: `solve(poseCorners)`
// gives a choice made on poseCorners. Where the traced corners are not the marker's own
// (refinedAlone: see TracedCornersAreNotTheMarkers) the whole pose comes from the refined
// corners. Otherwise the rotations come from them and the translations are fitted to the traced
// corners, and the outline's corners take the refined ones' place when that pose misses the
// traced corners by more than kMaxRmsOnReportedCorners.
template <typename Solve>
PoseChoice OnRefinedElseOutline(const CvPoint2D32f traced[4], const CvPoint2D32f refined[4],
                                bool refinedAlone, const PoseCamera& camera, Solve solve) {
  if (refinedAlone) return solve(refined);
  PoseChoice choice = solve(refined);
  FitTranslationsToCorners(traced, camera, choice);
  if (choice.pose.rms <= kMaxRmsOnReportedCorners) return choice;
  CvPoint2D32f outline[4];
  CornersOnTheOutline(traced, outline);
  choice = solve(outline);
  FitTranslationsToCorners(traced, camera, choice);
  return choice;
}

// For traced corners with the same corners refined on the image: the best-fit choice, by the
// rule of OnRefinedElseOutline.
PoseChoice BestFitPoseOnRefinedCorners(const CvPoint2D32f corners[4], const CvPoint2D32f refined[4],
                                       bool refinedAlone, const PoseCamera& camera,
                                       double equalFitMargin = kEqualFitMargin);

}  // namespace pemko

#endif  // PEMKO_MARKER_POSE_SELECTION_H
