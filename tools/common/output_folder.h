// A folder output that appears whole, with nothing of an earlier run in it. Its files are
// gathered in a hidden staging folder and put in place on Commit. A missing folder, or an earlier
// output that the same tool made and nobody has added to, is replaced by the staging folder in
// one rename. An existing folder that the tool did not make stays: when it is empty, or holds
// only an earlier output of the same tool, the files are moved into it (and the earlier ones
// out). The tool leaves a stamp in its output that lists every file it wrote and whether it made
// the folder. Any other folder, and the current folder or one above it, is refused before
// anything is written, so that no file or folder of a user's is ever removed or replaced. A
// symbolic link to a folder is followed and stays.
#ifndef PEMKO_TOOLS_COMMON_OUTPUT_FOLDER_H
#define PEMKO_TOOLS_COMMON_OUTPUT_FOLDER_H

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pemko::tools {

// The rules above, for the tools' --help.
inline constexpr const char* kOutputFolderHelp =
    "Output folder: made if missing; an existing one must be empty (the files go into it) or an "
    "earlier output of this tool with nothing added (replaced); never the current folder or one "
    "above it";

class OutputFolder {
 public:
  // `tool` signs the stamp: a tool replaces only its own outputs.
  explicit OutputFolder(std::string tool);
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  // Unless committed, removes the staging folder and the parents Create made for it.
  ~OutputFolder();

  // Checks that `path` may be written and makes the staging folder (and missing parents).
  bool Create(const std::string& path, std::string& error);

  // Writes the file `name` of the folder.
  bool Write(const std::string& name, std::string_view bytes, std::string& error);
  // Where a writer that opens files itself writes `name`; the file counts as written.
  std::string StagingPath(const std::string& name);
  // `name` as the user will find it, for messages.
  std::string Shown(const std::string& name) const;

  // Stamps the files and puts them in place.
  bool Commit(std::string& error);

 private:
  enum class Kind {
    kNew,   // missing: made by the rename of the staging folder
    kMade,  // an earlier output that the tool made: replaced by the staging folder
    kKept,  // a folder the tool did not make: the files go into it
  };

  bool Classify(Kind& kind, std::string& error) const;
  bool Swap(std::string& error);
  bool Fill(std::string& error);

  std::string tool_;
  std::string shown_;             // the folder as given
  std::filesystem::path target_;  // the folder itself, links followed
  std::filesystem::path staging_;
  std::filesystem::path created_;  // the topmost parent Create made
  Kind kind_ = Kind::kNew;
  std::vector<std::string> names_;
  bool committed_ = false;
};

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_COMMON_OUTPUT_FOLDER_H
