// Files that appear whole or not at all: written under a temporary name in their own directory,
// then renamed over the target.
#ifndef PEMKO_TOOLS_COMMON_ATOMIC_FILE_H
#define PEMKO_TOOLS_COMMON_ATOMIC_FILE_H

#include <filesystem>
#include <string>

namespace pemko::tools {

// Makes `directory` and its missing parents; false and a message when that fails or the place
// is not a directory.
bool EnsureDirectory(const std::filesystem::path& directory, std::string& error);

// A temporary file beside `target`, with the target's extension (for writers that choose their
// format by it) and the mode of the file it replaces. Removed on destruction unless committed.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path target);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // False and a message when no temporary file could be made.
  bool Create(std::string& error);
  const std::filesystem::path& Path() const { return temporary_; }
  // Renames the finished temporary file to the target.
  bool Commit(std::string& error);

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
};

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_COMMON_ATOMIC_FILE_H
