#include "common/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace pemko::tools {

namespace fs = std::filesystem;

TemporaryFile::TemporaryFile(fs::path target) : target_(std::move(target)) {}

TemporaryFile::~TemporaryFile() {
  // The unfinished file, or the one replaced.
  if (!temporary_.empty() && (state_ == State::kWriting || state_ == State::kReplaced)) {
    ::unlink(temporary_.c_str());
  }
}

bool TemporaryFile::Create(int& failure) {
  // A hidden name in the target's folder, so that the rename never crosses file systems.
  const std::string extension = target_.extension().string();
  const fs::path pattern =
      target_.parent_path() / ("." + target_.stem().string() + ".tmp-XXXXXX" + extension);
  const std::string patternText = pattern.string();
  std::vector<char> name(patternText.begin(), patternText.end());
  name.push_back('\0');
  const int fd = ::mkstemps(name.data(), static_cast<int>(extension.size()));
  if (fd < 0) {
    failure = errno;
    return false;
  }
  temporary_ = name.data();
  // mkstemps makes the file readable by its owner only; give it the mode of the file it
  // replaces, or the mode a new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat replaced {};
  const bool exists = ::stat(target_.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
  const bool usable = ::fchmod(fd, exists ? replaced.st_mode & 07777 : 0666 & ~mask) == 0;
  failure = errno;
  ::close(fd);
  return usable;
}

bool TemporaryFile::Commit(int& failure) {
  struct stat existing {};
  const bool exists = ::lstat(target_.c_str(), &existing) == 0;
  if (exists) {
    // The earlier file goes to the temporary name in the same step.
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) ==
        0) {
      state_ = State::kReplaced;
      return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
      failure = errno;
      return false;
    }
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    failure = errno;
    return false;
  }
  state_ = exists ? State::kFinal : State::kMade;
  return true;
}

void TemporaryFile::Undo() {
  if (state_ == State::kReplaced &&
      ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
    state_ = State::kWriting;
  } else if (state_ == State::kMade && ::rename(target_.c_str(), temporary_.c_str()) == 0) {
    state_ = State::kWriting;
  }
}

}  // namespace pemko::tools
