// A full disk for tool tests: a small tmpfs mounted on a scratch folder, where root may mount;
// tests skip where it cannot be had.
#ifndef PEMKO_TESTS_SUPPORT_TINY_DISK_H
#define PEMKO_TESTS_SUPPORT_TINY_DISK_H

#include <sys/mount.h>
#include <unistd.h>

#include <string>

#include "support/scratch_folder.h"

namespace pemko::test {

class TinyDisk {
 public:
  explicit TinyDisk(const std::string& size = "200k") {
    const std::string options = "size=" + size + ",mode=0755";
    mounted_ = geteuid() == 0 &&
               ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  TinyDisk(const TinyDisk&) = delete;
  TinyDisk& operator=(const TinyDisk&) = delete;
  ~TinyDisk() {
    if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
  }

  // False where no tmpfs could be mounted (not root, or no permission in this container).
  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return folder_.path(); }
  std::string operator/(const std::string& name) const { return folder_ / name; }

 private:
  ScratchFolder folder_;
  bool mounted_ = false;
};

}  // namespace pemko::test

#endif  // PEMKO_TESTS_SUPPORT_TINY_DISK_H
