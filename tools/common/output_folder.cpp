#include "common/output_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/output_file.h"

namespace pemko::tools {
namespace {

namespace fs = std::filesystem;

const char kStamp[] = ".pemko-output";

std::string Quote(const std::string& path) { return "'" + path + "'"; }

std::string StampTitle(const std::string& tool) {
  return tool + " output; " + tool + " replaces this folder while it holds only these files:";
}

// Every path below `folder` but the stamp, relative to it and sorted. False when the folder
// cannot be read.
bool Listing(const fs::path& folder, std::vector<std::string>& names) {
  std::error_code code;
  names.clear();
  for (fs::recursive_directory_iterator it(folder, code), end; !code && it != end;
       it.increment(code)) {
    const std::string name = it->path().lexically_relative(folder).string();
    if (name != kStamp) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return !code;
}

std::string StampText(const std::string& tool, const std::vector<std::string>& names) {
  std::string text = StampTitle(tool) + "\n";
  for (const std::string& name : names) text += name + "\n";
  return text;
}

fs::path TopmostMissing(const fs::path& path) {
  fs::path missing;
  std::error_code code;
  for (fs::path p = path; !p.empty() && !fs::exists(fs::symlink_status(p, code));
       p = p.parent_path()) {
    missing = p;
    if (p == p.parent_path()) break;
  }
  return missing;
}

// A fresh folder beside `target`, with the mode a new folder gets.
bool MakeHiddenFolder(const fs::path& target, const std::string& kind, fs::path& made) {
  std::string pattern =
      (target.parent_path() / ("." + target.filename().string() + "." + kind + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  made = pattern;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return ::chmod(made.c_str(), 0777 & ~mask) == 0;
}

}  // namespace

OutputFolder::OutputFolder(std::string tool) : tool_(std::move(tool)) {}

OutputFolder::~OutputFolder() {
  if (committed_) return;
  std::error_code ignored;
  if (!staging_.empty()) fs::remove_all(staging_, ignored);
  if (created_.empty()) return;
  // Only the parents made for the staging folder, and only while they are empty.
  for (fs::path p = target_.parent_path(); fs::remove(p, ignored) && p != created_;
       p = p.parent_path()) {
  }
}

std::string OutputFolder::Shown(const std::string& name) const {
  return (fs::path(shown_) / name).string();
}

bool OutputFolder::Replaceable(std::string& error) const {
  std::error_code code;
  const fs::file_status status = fs::status(target_, code);
  if (!fs::exists(status)) return true;
  if (!fs::is_directory(status)) {
    error = Quote(shown_) + ": not a folder";
    return false;
  }
  std::vector<std::string> names;
  if (!Listing(target_, names)) {
    error = "cannot read the folder " + Quote(shown_);
    return false;
  }
  std::ifstream stamp(target_ / kStamp);
  if (names.empty() && !stamp) return true;
  std::ostringstream text;
  text << stamp.rdbuf();
  if (!stamp || text.str() != StampText(tool_, names)) {
    error = Quote(shown_) + ": holds files that " + tool_ +
            " did not write; give a new or empty folder";
    return false;
  }
  return true;
}

bool OutputFolder::Create(const std::string& path, std::string& error) {
  shown_ = path;
  fs::path absolute = fs::absolute(path).lexically_normal();
  if (absolute.filename().empty()) absolute = absolute.parent_path();
  int failure = 0;
  if (!FollowLinks(absolute, target_, failure)) {
    error = "cannot write " + Quote(shown_) + ": " + std::strerror(failure);
    return false;
  }
  if (target_ == target_.root_path()) {
    error = Quote(shown_) + ": cannot replace the root folder";
    return false;
  }
  if (!Replaceable(error)) return false;
  std::error_code code;
  const fs::path missing = TopmostMissing(target_.parent_path());
  fs::create_directories(target_.parent_path(), code);
  if (code) {
    error = "cannot write " + Quote(shown_) + ": " + code.message();
    return false;
  }
  created_ = missing;
  if (!MakeHiddenFolder(target_, "tmp", staging_)) {
    error = "cannot write " + Quote(shown_) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool OutputFolder::Write(const std::string& name, std::string_view bytes, std::string& error) {
  const std::string path = StagingPath(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  int failure = fd < 0 ? errno : 0;
  if (fd >= 0) {
    // Flushed to disk before the folder takes its place.
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
  }
  if (failure != 0) {
    error = "cannot write " + Shown(name) + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

std::string OutputFolder::StagingPath(const std::string& name) {
  names_.push_back(name);
  return (staging_ / name).string();
}

bool OutputFolder::Swap(std::string& error) {
  std::error_code code;
  if (!fs::exists(fs::symlink_status(target_, code))) {
    if (::rename(staging_.c_str(), target_.c_str()) == 0) return true;
  } else if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) ==
             0) {
    fs::remove_all(staging_, code);  // the earlier output, now under the staging name
    return true;
  } else if (errno == EINVAL || errno == ENOSYS) {
    // A file system without atomic exchange: the earlier output is moved aside first.
    fs::path aside;
    if (MakeHiddenFolder(target_, "old", aside)) {
      const fs::path previous = aside / "previous";
      if (::rename(target_.c_str(), previous.c_str()) == 0) {
        if (::rename(staging_.c_str(), target_.c_str()) == 0) {
          fs::remove_all(aside, code);
          return true;
        }
        const int failure = errno;
        ::rename(previous.c_str(), target_.c_str());
        errno = failure;
      }
      const int failure = errno;
      fs::remove_all(aside, code);
      errno = failure;
    }
  }
  error = "cannot write " + Quote(shown_) + ": " + std::strerror(errno);
  return false;
}

bool OutputFolder::Commit(std::string& error) {
  std::vector<std::string> names;
  if (!Listing(staging_, names)) {
    error = "cannot read back " + Quote(shown_);
    return false;
  }
  // Checked once more: the folder may have changed during the run.
  if (!Write(kStamp, StampText(tool_, names), error) || !Replaceable(error) || !Swap(error)) {
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace pemko::tools
