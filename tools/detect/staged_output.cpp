/*
 * Collects output files in a temporary folder and renames them into place together. Create must
 * succeed first, then StagingPath gives out a path for each file, and Commit moves the files in
 * the order of those calls. The destructor cleans up according to how far that sequence got.
 */
#include "detect/staged_output.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace pemko::detect {

namespace {

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// Walks up from the path until a folder exists. With only /a present, /a/b/c gives /a/b; a path
// that exists gives an empty result.
fs::path TopmostMissing(const fs::path& path) {
  fs::path missing;
  std::error_code error;
  for (fs::path p = fs::absolute(path, error); !p.empty() && !fs::exists(p, error);
       p = p.parent_path()) {
    missing = p;
    if (p == p.parent_path()) break;
  }
  return missing;
}

}  // namespace

// The staging folder goes in either case; after a commit the created folder stays.
StagedFolder::~StagedFolder() {
  std::error_code ignored;
  if (!staging_.empty()) fs::remove_all(staging_, ignored);
  if (!committed_ && !created_.empty()) fs::remove_all(created_, ignored);
}

bool StagedFolder::Create(const std::string& path, std::string& error) {
  folder_ = path;
  std::error_code fsError;
  if (fs::exists(folder_, fsError) && !fs::is_directory(folder_, fsError)) {
    error = Quote(folder_) + ": not a folder";
    return false;
  }
  // Must be found before create_directories, after which nothing would be missing.
  const fs::path missing = TopmostMissing(folder_);
  fs::create_directories(folder_, fsError);
  if (fsError) {
    error = Quote(folder_) + ": cannot create folder: " + fsError.message();
    return false;
  }
  created_ = missing;
  // Staging inside the target folder keeps both on one file system, which rename needs. mkdtemp
  // replaces the X's in place, so the string then holds the real name.
  std::string pattern = (folder_ / ".pemko-detect-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error = Quote(folder_) + ": cannot write: " + std::strerror(errno);
    return false;
  }
  staging_ = pattern;
  return true;
}

// Ask once per name and write the file before Commit: a name listed twice has no source left for
// its second rename.
std::string StagedFolder::StagingPath(const std::string& name) {
  names_.push_back(name);
  return (staging_ / name).string();
}

bool StagedFolder::Commit(std::string& error) {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const fs::path target = folder_ / names_[i];
    if (std::rename((staging_ / names_[i]).c_str(), target.c_str()) != 0) {
      error = Quote(target) + ": cannot write: " + std::strerror(errno);
      // Take back what was moved already, so that the folder gets all of the files or none.
      for (std::size_t j = 0; j < i; ++j) {
        std::rename((folder_ / names_[j]).c_str(), (staging_ / names_[j]).c_str());
      }
      return false;
    }
  }
  committed_ = true;
  return true;
}

bool SamePath(const std::string& a, const std::string& b) {
  std::error_code error;
  // Compares the files themselves, so links are seen through. The canonical paths below serve
  // files that do not exist yet: in an existing /a, /a/./n.png equals /a/n.png.
  if (fs::equivalent(a, b, error)) return true;
  const fs::path ca = fs::weakly_canonical(a, error);
  if (error) return false;
  const fs::path cb = fs::weakly_canonical(b, error);
  return !error && ca == cb;
}

}  // namespace pemko::detect
