// What the camera does to a frame, each step optional and seeded. Applied to a CV_32FC3 (or C1)
// frame in the order lighting, optics, sensor: brightness gradient, blur, noise.
#ifndef PEMKO_TOOLS_RENDER_DEGRADATIONS_H
#define PEMKO_TOOLS_RENDER_DEGRADATIONS_H

#include <cstdint>

#include <opencv2/core.hpp>

namespace pemko::render {

struct Degradations {
  double gradientStrength = 0;  // gain runs linearly from 1 - strength to 1 + strength
  double gradientAngle = 0;     // degrees from the image x axis towards y: where it brightens
  double blurSigma = 0;         // Gaussian, pixels
  double noiseSigma = 0;        // additive Gaussian, grey levels
  std::uint64_t noiseSeed = 1;
};

// Multiplies by a linear ramp across the frame, 1 at its centre and 1 -/+ strength at the two
// frame corners farthest back and forward along the direction.
void ApplyGradient(cv::Mat& frame, double strength, double angleDegrees);
// Symmetric kernel: a straight edge keeps its position.
void ApplyBlur(cv::Mat& frame, double sigma);
// The same noise value on every channel, so that the grey image has exactly this sigma.
void ApplyNoise(cv::Mat& frame, double sigma, std::uint64_t seed);

void Degrade(cv::Mat& frame, const Degradations& degradations);

}  // namespace pemko::render

#endif  // PEMKO_TOOLS_RENDER_DEGRADATIONS_H
