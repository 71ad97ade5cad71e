/*
 * Alters a float frame in place. Degrade runs the three steps in a fixed order that matters: noise
 * added after the blur keeps its full sigma, whereas blurring it would shrink it. A zero strength
 * or sigma skips its step.
 */
#include "render/degradations.h"

#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace pemko::render {

void ApplyGradient(cv::Mat& frame, double strength, double angleDegrees) {
  const double a = angleDegrees * 3.14159265358979323846 / 180.0;
  const double dx = std::cos(a), dy = std::sin(a);
  const double cx = (frame.cols - 1) / 2.0, cy = (frame.rows - 1) / 2.0;
  // The largest offset from the centre along the direction, which scales the ramp to end at 1 -/+
  // strength. With angle 0 and 641 columns, cx and reach are 320, so x = 640 gets a gain of 1 +
  // strength.
  const double reach = std::abs(dx) * cx + std::abs(dy) * cy;
  // A 1 x 1 frame has no extent to divide by.
  if (reach == 0) return;
  cv::Mat1f gain(frame.size());
  for (int y = 0; y < frame.rows; ++y) {
    float* row = gain.ptr<float>(y);
    for (int x = 0; x < frame.cols; ++x) {
      row[x] = static_cast<float>(1 + strength * ((x - cx) * dx + (y - cy) * dy) / reach);
    }
  }
  cv::Mat perChannel;
  cv::merge(std::vector<cv::Mat>(frame.channels(), gain), perChannel);
  cv::multiply(frame, perChannel, frame);
}

void ApplyBlur(cv::Mat& frame, double sigma) {
  if (sigma > 0) cv::GaussianBlur(frame, frame, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
}

void ApplyNoise(cv::Mat& frame, double sigma, std::uint64_t seed) {
  if (sigma <= 0) return;
  cv::RNG rng(seed);
  cv::Mat1f noise(frame.size());
  rng.fill(noise, cv::RNG::NORMAL, 0, sigma);
  cv::Mat perChannel;
  cv::merge(std::vector<cv::Mat>(frame.channels(), noise), perChannel);
  frame += perChannel;
}

void Degrade(cv::Mat& frame, const Degradations& degradations) {
  if (degradations.gradientStrength != 0) {
    ApplyGradient(frame, degradations.gradientStrength, degradations.gradientAngle);
  }
  ApplyBlur(frame, degradations.blurSigma);
  ApplyNoise(frame, degradations.noiseSigma, degradations.noiseSeed);
}

}  // namespace pemko::render
