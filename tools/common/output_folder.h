// A folder output that appears whole, with nothing of an earlier run in it. Its files are
// gathered in a hidden staging folder beside it, and on Commit the staging folder takes its
// place in one rename. Only a missing folder, an empty one, or an earlier output of the same
// tool that nobody has added to is replaced: the tool leaves a stamp in its output that lists
// every file it wrote. Any other folder is refused before anything is written, so that no file
// of a user's is ever removed. A symbolic link to a folder is followed and stays.
#ifndef PEMKO_TOOLS_COMMON_OUTPUT_FOLDER_H
#define PEMKO_TOOLS_COMMON_OUTPUT_FOLDER_H

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pemko::tools {

class OutputFolder {
 public:
  // `tool` signs the stamp: a tool replaces only its own outputs.
  explicit OutputFolder(std::string tool);
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  // Unless committed, removes the staging folder and the parents Create made for it.
  ~OutputFolder();

  // Checks that `path` may be replaced and makes the staging folder (and missing parents).
  bool Create(const std::string& path, std::string& error);

  // Writes the file `name` of the folder.
  bool Write(const std::string& name, std::string_view bytes, std::string& error);
  // Where a writer that opens files itself writes `name`; the file counts as written.
  std::string StagingPath(const std::string& name);
  // `name` as the user will find it, for messages.
  std::string Shown(const std::string& name) const;

  // Stamps the staging folder and puts it in the folder's place.
  bool Commit(std::string& error);

 private:
  bool Replaceable(std::string& error) const;
  bool Swap(std::string& error);

  std::string tool_;
  std::string shown_;             // the folder as given
  std::filesystem::path target_;  // the folder itself, links followed
  std::filesystem::path staging_;
  std::filesystem::path created_;  // the topmost parent Create made
  std::vector<std::string> names_;
  bool committed_ = false;
};

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_COMMON_OUTPUT_FOLDER_H
