// Outputs that appear whole or not at all: a folder of overlays is gathered under a temporary
// name inside it and moved in by Commit; whatever was not committed is removed again. (Single
// files use tools::TemporaryFile.)
#ifndef PEMKO_TOOLS_DETECT_STAGED_OUTPUT_H
#define PEMKO_TOOLS_DETECT_STAGED_OUTPUT_H

#include <filesystem>
#include <string>
#include <vector>

namespace pemko::detect {

// A folder of files, gathered in a hidden staging folder inside it and moved in on Commit.
class StagedFolder {
 public:
  StagedFolder() = default;
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;
  ~StagedFolder();

  // Creates the folder when it is missing, and the staging folder in it.
  bool Create(const std::string& path, std::string& error);
  // Where to write the file `name` until the commit.
  std::string StagingPath(const std::string& name);
  // Moves every staged file into the folder.
  bool Commit(std::string& error);

 private:
  std::filesystem::path folder_;
  std::filesystem::path staging_;
  std::filesystem::path created_;  // the topmost folder Create made, removed again on failure
  std::vector<std::string> names_;
  bool committed_ = false;
};

// Whether two paths name the same file, whether or not they exist yet.
bool SamePath(const std::string& a, const std::string& b);

}  // namespace pemko::detect

#endif  // PEMKO_TOOLS_DETECT_STAGED_OUTPUT_H
