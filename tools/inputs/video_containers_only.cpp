#include "inputs/video_containers_only.h"

#include <cstdlib>

namespace pemko::tools {

namespace {

constexpr char kCaptureOptions[] = "OPENCV_FFMPEG_CAPTURE_OPTIONS";

// OpenCV's syntax: "key;value" pairs joined by '|'. FFmpeg matches each of a demuxer's names
// against the list, so "mov" covers "mov,mp4,m4a,3gp,3g2,mj2" and "matroska" covers WebM. The
// last setting of a key wins, so this one holds over a whitelist of the user's. Besides the
// containers: raw H.264 and HEVC streams (as small camera boards record them) and YUV4MPEG.
constexpr char kWhitelist[] =
    "format_whitelist;avi,matroska,mov,mpegts,mpeg,asf,flv,ogg,gif,h264,hevc,yuv4mpegpipe";

}  // namespace

VideoContainersOnly::VideoContainersOnly() {
  if (const char* user = std::getenv(kCaptureOptions)) saved_ = user;
  const std::string options =
      saved_ && !saved_->empty() ? *saved_ + "|" + kWhitelist : std::string(kWhitelist);
  setenv(kCaptureOptions, options.c_str(), 1);
}

VideoContainersOnly::~VideoContainersOnly() {
  if (saved_) {
    setenv(kCaptureOptions, saved_->c_str(), 1);
  } else {
    unsetenv(kCaptureOptions);
  }
}

}  // namespace pemko::tools
