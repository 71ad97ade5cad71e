// Temporary folders for tool tests, removed with the test, and the files that go into them.
#ifndef PEMKO_TESTS_SUPPORT_SCRATCH_FOLDER_H
#define PEMKO_TESTS_SUPPORT_SCRATCH_FOLDER_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pemko::test {

// Creates a uniquely named folder under gtest's temporary directory and deletes it with its
// contents on destruction. Copying is disabled so that two objects never remove the same folder.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = testing::TempDir() + "pemko-tool-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real name only on success;
    // otherwise path_ stays empty.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing from the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  std::string WriteText(const std::string& name, const std::string& text) const {
    const std::string file = *this / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace pemko::test

#endif  // PEMKO_TESTS_SUPPORT_SCRATCH_FOLDER_H
