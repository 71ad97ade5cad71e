// What the tools read: image files, folders of images, video files and cameras. Every path named
// on the command line is checked before any frame is processed, so a bad one stops a run before
// it has written anything.
#ifndef PEMKO_TOOLS_INPUTS_INPUTS_H
#define PEMKO_TOOLS_INPUTS_INPUTS_H

#include <string>
#include <vector>

namespace pemko::tools {

enum class InputKind { kImage, kFolder, kVideo, kCamera };

struct Input {
  InputKind kind = InputKind::kImage;
  std::string path;                 // the path as given; empty for a camera
  int camera = -1;                  // camera index
  std::vector<std::string> images;  // for a folder: its candidate image files, sorted by name
};

// Result of checking a path: the input, or a one-line reason why it cannot be read.
struct InputCheck {
  bool ok = false;
  Input input;
  std::string error;
};

// A file is an image when an OpenCV codec recognises its signature and decodes it, a video when
// a capture backend opens it and gives a first frame. A folder lists its regular, non-hidden
// files; those that are no images are reported and skipped only when they are read.
InputCheck CheckPath(const std::string& path);

Input CameraInput(int index);

bool IsStreaming(InputKind kind);

// The image files and video files of the inputs (what an output must never overwrite).
std::vector<std::string> InputFiles(const std::vector<Input>& inputs);

// Quiets OpenCV and FFmpeg (failed capture probes print several lines otherwise).
void SilenceOpenCvLog();

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_INPUTS_INPUTS_H
