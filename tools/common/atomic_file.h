// A file that appears whole or not at all: written under a temporary name in its own folder,
// then renamed over the target. A file it replaces stays under the temporary name until the
// TemporaryFile ends, so that a run whose later outputs fail can put it back.
#ifndef PEMKO_TOOLS_COMMON_ATOMIC_FILE_H
#define PEMKO_TOOLS_COMMON_ATOMIC_FILE_H

#include <filesystem>

namespace pemko::tools {

// A temporary file beside `target`, with the target's extension (for writers that choose their
// format by it) and the mode of the file it replaces. Removed on destruction unless committed.
// Failures come back as errno values, for the caller to name the file as the user knows it.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path target);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool Create(int& failure);
  const std::filesystem::path& Path() const { return temporary_; }
  // Renames the finished temporary file to the target.
  bool Commit(int& failure);
  // After Commit: puts back the file it replaced, or removes the one it made. A file replaced on
  // a file system without atomic exchange stays replaced.
  void Undo();

 private:
  enum class State {
    kWriting,    // the temporary file holds the new file
    kMade,       // committed where nothing was
    kReplaced,   // committed; the temporary name holds the file replaced
    kFinal,      // committed with no way back
  };

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  State state_ = State::kWriting;
};

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_COMMON_ATOMIC_FILE_H
