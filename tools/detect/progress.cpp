/*
 * Draws a progress line on stderr and gathers the figures for the closing summary. ProgressBar
 * keeps rewriting one terminal line until Clear wipes it, which has to happen before other text
 * goes to stderr. Summary collects times and marker ids frame by frame, and Text turns them into
 * one line.
 */
#include "detect/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace pemko::detect {

namespace {

constexpr int kBarWidth = 30;
constexpr std::size_t kLabelWidth = 32;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Keeps the end of a path, where the file name is: of 40 bytes the last 29 stay behind "...", 32
// in all.
std::string ShortLabel(const std::string& label) {
  if (label.size() <= kLabelWidth) return label;
  return "..." + label.substr(label.size() - (kLabelWidth - 3));
}

std::string Plural(long count, const std::string& word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

ProgressBar::ProgressBar(bool enabled) : enabled_(enabled && isatty(STDERR_FILENO) != 0) {}

void ProgressBar::Update(const std::string& label, long done, long total) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first draw and the one that completes the total ignore the interval, so the bar appears at
  // once and ends full.
  if (shown_ && done != total && now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  shown_ = true;
  if (total > 0) {
    // Multiplies before dividing, as done / total alone would be 0 until the end: 45 of 60 gives
    // 1350 / 60 = 22. The min keeps the count of dots from going negative.
    const int filled = static_cast<int>(kBarWidth * std::min(done, total) / total);
    std::fprintf(stderr, "\r\033[K%s [%s%s] %ld/%ld", ShortLabel(label).c_str(),
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kBarWidth - filled), '.').c_str(), done,
                 total);
  } else {
    std::fprintf(stderr, "\r\033[K%s %ld frames", ShortLabel(label).c_str(), done);
  }
  std::fflush(stderr);
}

void ProgressBar::Clear() {
  if (!shown_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  // Makes the next Update draw at once, whatever the interval.
  shown_ = false;
}

void Summary::AddFrame(double milliseconds, const std::vector<int>& markerIds) {
  milliseconds_.push_back(milliseconds);
  // Counts sightings, not frames: an id found twice in one frame adds 2.
  for (int id : markerIds) ++markersPerId_[id];
}

std::string Summary::Text() const {
  std::ostringstream text;
  text << Plural(frames(), "frame");
  if (truncated_ > 0) text << " (" << truncated_ << " of a truncated JPEG)";
  if (skipped_ > 0) text << ", " << Plural(skipped_, "file") << " skipped";
  text << "; ";
  if (markersPerId_.empty()) {
    text << "no markers";
  } else {
    text << "markers:";
    const char* separator = " ";
    for (const auto& [id, count] : markersPerId_) {
      text << separator << "id " << id << " x" << count;
      separator = ", ";
    }
  }
  if (!milliseconds_.empty()) {
    std::vector<double> sorted = milliseconds_;
    const auto middle = sorted.begin() + static_cast<long>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    double median = *middle;
    // nth_element leaves the smaller half in front of `middle`, so its maximum is the other middle
    // value: 9, 1, 4, 2 gives 4 and 2, median 3.
    if (sorted.size() % 2 == 0) median = (median + *std::max_element(sorted.begin(), middle)) / 2;
    text.precision(2);
    text << std::fixed << "; median " << median << " ms per frame";
  }
  return text.str();
}

}  // namespace pemko::detect
