// Keeps FFmpeg to video containers while a video file opens. FFmpeg also reads still images and
// text, through readers of its own: a text file would become a "video" of rendered characters,
// and some malformed images abort the process inside FFmpeg's decoders. A file the image readers
// refused is not a video, so the demuxers of still images and text are not offered it.
#ifndef PEMKO_TOOLS_INPUTS_VIDEO_CONTAINERS_ONLY_H
#define PEMKO_TOOLS_INPUTS_VIDEO_CONTAINERS_ONLY_H

#include <optional>
#include <string>

namespace pemko::tools {

// Adds FFmpeg's demuxer whitelist to the capture options OpenCV reads at each open (any the user
// set are kept), and puts the options back as they were when it goes.
class VideoContainersOnly {
 public:
  VideoContainersOnly();
  VideoContainersOnly(const VideoContainersOnly&) = delete;
  VideoContainersOnly& operator=(const VideoContainersOnly&) = delete;
  ~VideoContainersOnly();

 private:
  std::optional<std::string> saved_;
};

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_INPUTS_VIDEO_CONTAINERS_ONLY_H
