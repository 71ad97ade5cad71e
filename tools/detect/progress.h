// What pemko-detect tells a person on stderr: a progress bar while a folder or video is read
// (only when stderr is a terminal), notes about skipped and truncated files, and a summary at
// the end.
#ifndef PEMKO_TOOLS_DETECT_PROGRESS_H
#define PEMKO_TOOLS_DETECT_PROGRESS_H

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace pemko::detect {

class ProgressBar {
 public:
  // Draws nothing unless `enabled` and stderr is a terminal.
  explicit ProgressBar(bool enabled);

  // `total` < 0 when unknown. Redrawn a few times a second at most.
  void Update(const std::string& label, long done, long total);
  // Removes the bar, so that a message can take its line.
  void Clear();

 private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point lastDraw_;
};

class Summary {
 public:
  void AddFrame(double milliseconds, const std::vector<int>& markerIds);
  void AddSkipped() { ++skipped_; }
  void AddTruncated() { ++truncated_; }
  long frames() const { return static_cast<long>(milliseconds_.size()); }

  // "12 frames (1 of a truncated JPEG), 1 file skipped; markers: id 0 x12, id 3 x11; median
  // 2.41 ms per frame"
  std::string Text() const;

 private:
  std::vector<double> milliseconds_;
  std::map<int, long> markersPerId_;
  long skipped_ = 0;
  long truncated_ = 0;
};

}  // namespace pemko::detect

#endif  // PEMKO_TOOLS_DETECT_PROGRESS_H
