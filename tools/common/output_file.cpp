/*
 * Writes an output either straight to its destination or through a temporary file that is renamed
 * over it at the end. Open picks the route and records it: stdout_, direct_ or temporary_.
 * OpenStream then gets the descriptor that Write uses, and Commit flushes, closes and renames. A
 * caller that opens the file itself takes WriterPath instead of OpenStream and Write, but still
 * needs Commit. Failures travel as errno values until Describe turns them into a message.
 */
#include "common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/stop_signals.h"

namespace pemko::tools {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;  // as the kernel's own limit for one path

// In microseconds, so a waiting FIFO is tried about 100 times a second.
constexpr useconds_t kReaderPoll = 10000;

// Opening a FIFO for writing waits for its reader. It is tried without blocking until a reader
// comes, so that a stop signal ends the wait however early it arrived; EINTR when it did.
int OpenDirect(const fs::path& path) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      const int flags = ::fcntl(fd, F_GETFL);
      // Back to blocking mode, or a write to a full pipe would fail with EAGAIN instead of
      // waiting.
      if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
      const int failure = errno;
      ::close(fd);
      errno = failure;
      return -1;
    }
    // ENXIO is how a non-blocking open reports a FIFO without a reader; other errors would not
    // pass by waiting.
    if (errno != ENXIO) return -1;
    if (StopRequested()) {
      errno = EINTR;
      return -1;
    }
    ::usleep(kReaderPoll);
  }
}

}  // namespace

bool FollowLinks(const fs::path& path, fs::path& target, int& failure) {
  fs::path p = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    std::error_code code;
    const fs::file_status status = fs::symlink_status(p, code);
    // A name that does not exist is no symlink either, so a dangling link ends here with the
    // missing name as target.
    if (!fs::is_symlink(status)) {
      target = p;
      return true;
    }
    const fs::path next = fs::read_symlink(p, code);
    if (code) {
      failure = code.value();
      return false;
    }
    // A relative link counts from the folder that holds it: /a/b pointing to c leads to /a/c.
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  failure = ELOOP;
  return false;
}

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part: if 4 of 10 bytes go out, the next call starts at offset 4 with 6
    // left.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      // A write of zero bytes sets no errno, and retrying it could loop forever.
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0 && !stdout_) ::close(fd_);
}

std::string OutputFile::Describe(int error) const {
  return "cannot write " + name_ + ": " + std::strerror(error);
}

bool OutputFile::Open(const std::string& path, std::string& error, const std::string& shown) {
  name_ = shown.empty() ? path : shown;
  if (path == "-") {
    stdout_ = true;
    return true;
  }
  fs::path target;
  int failure = 0;
  if (!FollowLinks(path, target, failure)) {
    error = Describe(failure);
    return false;
  }
  struct stat info {};
  // A failed stat, as for a missing file, falls through to the temporary file, whose creation
  // reports what is wrong.
  if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) {
      error = "'" + name_ + "': is a folder";
      return false;
    }
    if (::access(target.c_str(), W_OK) != 0) {
      error = Describe(errno);
      return false;
    }
    direct_ = path;
    return true;
  }
  // Built from the link's target, not from `path`, so the rename replaces the file and not the
  // link.
  temporary_.emplace(target);
  if (!temporary_->Create(failure)) {
    temporary_.reset();
    error = Describe(failure);
    return false;
  }
  return true;
}

bool OutputFile::OpenStream(std::string& error) {
  if (stdout_) {
    fd_ = STDOUT_FILENO;
    return true;
  }
  if (replaced()) {
    fd_ = ::open(temporary_->Path().c_str(), O_WRONLY | O_CLOEXEC | O_TRUNC);
  } else {
    // A device or FIFO is written as it stands: no O_TRUNC, which would empty a file that some
    // link race put there instead.
    fd_ = OpenDirect(direct_);
  }
  if (fd_ < 0) {
    // OpenDirect sets EINTR when a stop request ends its wait.
    error = errno == EINTR ? "cannot write " + name_ + ": stopped while waiting for a reader"
                           : Describe(errno);
    return false;
  }
  return true;
}

bool OutputFile::Write(std::string_view bytes, std::string& error) {
  if (WriteAll(fd_, bytes)) return true;
  error = Describe(errno);
  return false;
}

std::string OutputFile::WriterPath() const {
  if (stdout_) return {};
  return replaced() ? temporary_->Path().string() : direct_.string();
}

bool OutputFile::Commit(std::string& error) {
  int failure = 0;
  if (fd_ >= 0 && !stdout_) {
    // Disk errors of buffered data show up no later than here.
    if (replaced() && ::fsync(fd_) != 0) failure = errno;
    // The first error is kept: one from close counts only if fsync had none.
    if (::close(fd_) != 0 && failure == 0) failure = errno;
    // Cleared even when close failed, so the destructor does not close the same number again.
    fd_ = -1;
  }
  // Returning before the rename leaves the earlier file untouched.
  if (failure != 0) {
    error = Describe(failure);
    return false;
  }
  if (!replaced()) return true;
  if (!temporary_->Commit(failure)) {
    error = Describe(failure);
    return false;
  }
  return true;
}

void OutputFile::Undo() {
  if (temporary_) temporary_->Undo();
}

bool WriteFile(const fs::path& path, std::string_view bytes, std::string& error) {
  OutputFile file;
  // The chain stops at the first failure, with its message in `error`; the destructor of `file`
  // then closes the descriptor.
  return file.Open(path.string(), error) && file.OpenStream(error) && file.Write(bytes, error) &&
         file.Commit(error);
}

}  // namespace pemko::tools
