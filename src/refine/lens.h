// The camera's lens as corner refinement needs it. Under lens distortion the straight edges of a
// marker are curved on the image; mapped to where a camera with the same intrinsics but no
// distortion would see them, they are straight again, and lines are fitted there.
#ifndef PEMKO_REFINE_LENS_H
#define PEMKO_REFINE_LENS_H

#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>

#include <vector>

namespace pemko::detail {

class Lens {
 public:
  // No lens: points stay where they are.
  Lens() = default;
  // The detector's camera model: 3 x 3 intrinsics and 1 x N distortion coefficients.
  Lens(const CvMat* cameraMatrix, const CvMat* distortionCoeffs);

  // Whether the lens bends straight lines at all.
  bool Bends() const { return bends_; }
  // Image points to where the camera without distortion sees them, in place.
  void Straighten(std::vector<cv::Point2d>& points) const;
  // The way back: where the lens puts points that the camera without distortion sees here.
  void Bend(std::vector<cv::Point2d>& points) const;

 private:
  cv::Matx33d intrinsics_;
  std::vector<double> distortion_;
  bool bends_ = false;
};

}  // namespace pemko::detail

#endif  // PEMKO_REFINE_LENS_H
