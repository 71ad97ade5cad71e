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

// The stamp's first line says whether the tool made the folder: only then may it replace it.
std::string StampTitle(const std::string& tool, bool made) {
  return made ? tool + " output; " + tool + " replaces this folder while it holds only these files:"
              : tool + " output in a folder it did not make; " + tool +
                    " replaces these files while the folder holds only them:";
}

// Every path below `folder` but the stamp and `skipped`, relative to it and sorted. False when
// the folder cannot be read.
bool Listing(const fs::path& folder, std::vector<std::string>& names,
             const fs::path& skipped = {}) {
  std::error_code code;
  names.clear();
  for (fs::recursive_directory_iterator it(folder, code), end; !code && it != end;
       it.increment(code)) {
    if (it->path() == skipped) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string name = it->path().lexically_relative(folder).string();
    if (name != kStamp) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return !code;
}

std::string StampText(const std::string& tool, bool made, const std::vector<std::string>& names) {
  std::string text = StampTitle(tool, made) + "\n";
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

// A fresh hidden folder in `folder`, named after `name`, with the mode a new folder gets.
bool MakeHiddenFolder(const fs::path& folder, const std::string& name, const std::string& kind,
                      fs::path& made) {
  std::string pattern = (folder / ("." + name + "." + kind + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  made = pattern;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return ::chmod(made.c_str(), 0777 & ~mask) == 0;
}

// Moving a folder away under a shell or a program that works in it would leave them in a
// deleted folder.
bool HoldsCurrentFolder(const fs::path& folder) {
  std::error_code code;
  for (fs::path p = fs::current_path(code); !code && !p.empty(); p = p.parent_path()) {
    std::error_code ignored;
    if (fs::equivalent(p, folder, ignored)) return true;
    if (p == p.parent_path()) break;
  }
  return false;
}

// The entries right inside `folder` but `skipped`, the stamp last.
std::vector<std::string> Entries(const fs::path& folder, const std::vector<fs::path>& skipped) {
  std::vector<std::string> names;
  std::error_code code;
  for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
    if (std::find(skipped.begin(), skipped.end(), it->path()) == skipped.end()) {
      names.push_back(it->path().filename().string());
    }
  }
  std::stable_partition(names.begin(), names.end(),
                        [](const std::string& name) { return name != kStamp; });
  return names;
}

// rename(2) that fails rather than replace what appeared at `to` meanwhile.
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  std::error_code code;
  if (fs::exists(fs::symlink_status(to, code))) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Renames the entries `names` of `from` into `to`, recording each one moved in `moved`; stops at
// the first failure, with errno set.
bool MoveEntries(const fs::path& from, const fs::path& to, const std::vector<std::string>& names,
                 std::vector<std::string>& moved) {
  for (const std::string& name : names) {
    if (!RenameNoReplace(from / name, to / name)) return false;
    moved.push_back(name);
  }
  return true;
}

// Undoes MoveEntries.
void MoveBack(const fs::path& from, const fs::path& to, const std::vector<std::string>& moved) {
  for (const std::string& name : moved) ::rename((to / name).c_str(), (from / name).c_str());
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

bool OutputFolder::Classify(Kind& kind, std::string& error) const {
  std::error_code code;
  const fs::file_status status = fs::status(target_, code);
  if (!fs::exists(status)) {
    kind = Kind::kNew;
    return true;
  }
  if (!fs::is_directory(status)) {
    error = Quote(shown_) + ": not a folder";
    return false;
  }
  std::vector<std::string> names;
  if (!Listing(target_, names, staging_)) {
    error = "cannot read the folder " + Quote(shown_);
    return false;
  }
  std::ifstream stamp(target_ / kStamp);
  if (names.empty() && !stamp) {
    kind = Kind::kKept;
    return true;
  }
  std::ostringstream text;
  text << stamp.rdbuf();
  if (stamp && text.str() == StampText(tool_, true, names)) {
    kind = Kind::kMade;
    return true;
  }
  if (stamp && text.str() == StampText(tool_, false, names)) {
    kind = Kind::kKept;
    return true;
  }
  error = Quote(shown_) + ": holds files that " + tool_ +
          " did not write; give a new or empty folder";
  return false;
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
  if (HoldsCurrentFolder(target_)) {
    error = Quote(shown_) + ": is the current folder or holds it; give another folder";
    return false;
  }
  if (!Classify(kind_, error)) return false;
  bool made = false;
  if (kind_ == Kind::kKept) {
    // Inside the folder, so that its files move in without crossing file systems.
    made = MakeHiddenFolder(target_, tool_, "tmp", staging_);
  } else {
    std::error_code code;
    const fs::path missing = TopmostMissing(target_.parent_path());
    fs::create_directories(target_.parent_path(), code);
    if (code) {
      error = "cannot write " + Quote(shown_) + ": " + code.message();
      return false;
    }
    created_ = missing;
    made = MakeHiddenFolder(target_.parent_path(), target_.filename().string(), "tmp", staging_);
  }
  if (!made) {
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
  if (kind_ == Kind::kNew) {
    if (RenameNoReplace(staging_, target_)) return true;
  } else if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) ==
             0) {
    fs::remove_all(staging_, code);  // the earlier output, now under the staging name
    return true;
  } else if (errno == EINVAL || errno == ENOSYS) {
    // A file system without atomic exchange: the earlier output is moved aside first.
    fs::path aside;
    if (MakeHiddenFolder(target_.parent_path(), target_.filename().string(), "old", aside)) {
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

// The folder stays where it is: the files of an earlier output move aside into a hidden folder
// in it, the new ones move in, the stamp last, and then the earlier ones are removed. A failure
// on the way moves everything back.
bool OutputFolder::Fill(std::string& error) {
  fs::path aside;
  std::vector<std::string> earlier;
  std::vector<std::string> fresh;
  std::error_code code;
  if (MakeHiddenFolder(target_, tool_, "old", aside) &&
      MoveEntries(target_, aside, Entries(target_, {staging_, aside}), earlier) &&
      MoveEntries(staging_, target_, Entries(staging_, {}), fresh)) {
    fs::remove_all(aside, code);
    fs::remove(staging_, code);
    return true;
  }
  const int failure = errno;
  MoveBack(staging_, target_, fresh);
  MoveBack(target_, aside, earlier);
  if (!aside.empty()) fs::remove(aside, code);  // only once all is back
  error = "cannot write " + Quote(shown_) + ": " + std::strerror(failure);
  return false;
}

bool OutputFolder::Commit(std::string& error) {
  std::vector<std::string> names;
  if (!Listing(staging_, names)) {
    error = "cannot read back " + Quote(shown_);
    return false;
  }
  if (!Write(kStamp, StampText(tool_, kind_ != Kind::kKept, names), error)) return false;
  // Checked once more: the folder may have changed during the run.
  Kind now = kind_;
  if (!Classify(now, error)) return false;
  if (now != kind_) {
    error = Quote(shown_) + ": was made by someone else during the run; give another folder";
    return false;
  }
  if (!(kind_ == Kind::kKept ? Fill(error) : Swap(error))) return false;
  committed_ = true;
  return true;
}

}  // namespace pemko::tools
