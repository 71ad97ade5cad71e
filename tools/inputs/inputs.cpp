/*
 * Turns a path or a camera index into an Input that the tools can read, or into a one-line reason
 * for refusing it. CheckPath sorts by file type: a directory is only listed, while a regular file
 * is tried as an image first and as a video second, each by decoding. Refusals go through Failure
 * and accepted inputs through Success, so a result carries either an error or a filled Input.
 */
#include "inputs/inputs.h"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "inputs/frame_reader.h"
#include "inputs/quiet_stderr.h"

namespace fs = std::filesystem;

namespace pemko::tools {

namespace {

InputCheck Failure(const std::string& path, const std::string& reason) {
  InputCheck check;
  check.error = "'" + path + "': " + reason;
  return check;
}

InputCheck Success(Input input) {
  InputCheck check;
  check.ok = true;
  check.input = std::move(input);
  return check;
}

// Empty when the file opens as a video and gives a first frame within the pixel limit, else
// why not.
std::string VideoFailure(const std::string& path) {
  QuietStderr quiet;
  cv::VideoCapture capture;
  if (!OpenVideoFile(path, capture)) return "not an image or video";
  // Checked before the first frame is decoded.
  if (std::string beyond = FrameSizeBeyondLimit(capture); !beyond.empty()) return beyond;
  cv::Mat frame;
  // A backend can open a file and still give no picture, so this gets the same answer as a failed
  // open.
  if (!capture.read(frame) || frame.empty()) return "not an image or video";
  return {};
}

bool IsHidden(const fs::path& path) { return path.filename().string().rfind('.', 0) == 0; }

InputCheck CheckFolder(const std::string& path) {
  Input input;
  input.kind = InputKind::kFolder;
  input.path = path;
  std::error_code error;
  // With an error code the iterator becomes the end on failure instead of throwing, so the check
  // after the loop is what tells a broken listing from a finished one.
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    if (IsHidden(it->path())) continue;
    // Kept apart from `error`, so an entry whose type cannot be read is skipped without ending the
    // listing. Subfolders are not regular files and are not entered.
    std::error_code typeError;
    if (it->is_regular_file(typeError)) input.images.push_back(it->path().string());
  }
  if (error) return Failure(path, "cannot list folder: " + error.message());
  if (input.images.empty()) return Failure(path, "folder holds no files");
  // Directory order is unspecified. Sorting compares characters, so "img10.png" comes before
  // "img2.png".
  std::sort(input.images.begin(), input.images.end());
  return Success(std::move(input));
}

InputCheck CheckFile(const std::string& path) {
  if (!std::ifstream(path, std::ios::binary)) {
    return Failure(path, std::string("cannot read: ") + std::strerror(errno));
  }
  Input input;
  input.path = path;
  // A file with an image signature that does not decode is refused here and never tried as a
  // video.
  if (cv::haveImageReader(path)) {
    const DecodedImage decoded = DecodeImageFile(path);
    if (decoded.image.empty()) return Failure(path, DecodeFailure(decoded));
    input.kind = InputKind::kImage;
    return Success(std::move(input));
  }
  if (const std::string failure = VideoFailure(path); !failure.empty()) {
    return Failure(path, failure);
  }
  input.kind = InputKind::kVideo;
  return Success(std::move(input));
}

}  // namespace

InputCheck CheckPath(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) {
    return Failure(path, error ? error.message() : "no such file or directory");
  }
  if (fs::is_directory(status)) return CheckFolder(path);
  if (!fs::is_regular_file(status)) return Failure(path, "not a regular file");
  return CheckFile(path);
}

Input CameraInput(int index) {
  Input input;
  input.kind = InputKind::kCamera;
  input.camera = index;
  return input;
}

bool IsStreaming(InputKind kind) { return kind == InputKind::kVideo || kind == InputKind::kCamera; }

std::vector<std::string> InputFiles(const std::vector<Input>& inputs) {
  std::vector<std::string> files;
  for (const Input& input : inputs) {
    // A folder stands for the files listed when it was checked; a camera adds nothing.
    if (input.kind == InputKind::kFolder) {
      files.insert(files.end(), input.images.begin(), input.images.end());
    } else if (input.kind != InputKind::kCamera) {
      files.push_back(input.path);
    }
  }
  return files;
}

void SilenceOpenCvLog() {
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  // FFmpeg logs through its own channel; 0 keeps only its panics. A level set by the user wins.
  setenv("OPENCV_FFMPEG_LOGLEVEL", "0", 0);
}

}  // namespace pemko::tools
