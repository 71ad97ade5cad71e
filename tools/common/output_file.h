// Where an output file goes, decided before anything is written. A regular file, or a name that
// does not exist yet, is written whole or not at all: under a temporary name beside it, renamed
// over it by Commit. Anything else that exists (a character device such as /dev/null, a FIFO) is
// written to directly, as is "-", standard output. A symbolic link is followed: the file it
// leads to is the one written or replaced, and the link stays.
#ifndef PEMKO_TOOLS_COMMON_OUTPUT_FILE_H
#define PEMKO_TOOLS_COMMON_OUTPUT_FILE_H

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/atomic_file.h"

namespace pemko::tools {

// The file that opening `path` for writing reaches: `path` with every symbolic link at its end
// followed. A dangling link leads to the name it points to. False with an errno value in
// `failure` for a link that cannot be read or a loop.
bool FollowLinks(const std::filesystem::path& path, std::filesystem::path& target, int& failure);

// Writes all of `bytes`, retrying after signals; false with errno set otherwise.
bool WriteAll(int fd, std::string_view bytes);

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Closes what is open; a file not committed leaves nothing behind.
  ~OutputFile();

  // Decides how `path` is written and, for a regular file, makes the temporary file. False with
  // a one-line `error` when it is a folder or cannot be written. Messages name the file
  // `shown` when given (a file written inside a staging folder), else `path`.
  bool Open(const std::string& path, std::string& error, const std::string& shown = {});
  // Opens the file for Write: the temporary file, the device or FIFO (waiting for a FIFO's
  // reader), or standard output.
  bool OpenStream(std::string& error);
  bool Write(std::string_view bytes, std::string& error);

  // For writers that open the file themselves (a video writer): the temporary file, or the name
  // as given for a device or FIFO. Empty for standard output.
  std::string WriterPath() const;
  // Whether the file is replaced whole (so that it can be read back before Commit).
  bool replaced() const { return temporary_.has_value(); }
  const std::string& name() const { return name_; }

  // Finishes the file: flushed to disk and renamed into place, or closed. A file it replaces is
  // removed only when the OutputFile ends.
  bool Commit(std::string& error);
  // After Commit, when a later output of the run failed: puts back the file replaced, or removes
  // the one made. A device, FIFO or standard output keeps what was written to it.
  void Undo();

 private:
  std::string Describe(int error) const;

  std::string name_;  // as given
  std::filesystem::path direct_;
  std::optional<TemporaryFile> temporary_;
  int fd_ = -1;
  bool stdout_ = false;
};

// Writes `bytes` to `path` by the rules above, in one go.
bool WriteFile(const std::filesystem::path& path, std::string_view bytes, std::string& error);

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_COMMON_OUTPUT_FILE_H
