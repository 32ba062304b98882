// A tmpfs of a few pages on a test's scratch directory, mounted in a mount
// namespace of the test process's own, so it goes when the process ends:
// a real full file system. Where mounts are not allowed (an unprivileged
// build machine) mounted() is false and the test skips.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

namespace platform::testing {

class SmallTmpfs {
 public:
  SmallTmpfs(const std::string& dir, std::size_t bytes) : dir_(dir) {
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = unshare(CLONE_NEWNS) == 0 &&
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  // Takes every free page with a file of that name.
  void fill(const std::string& name) const {
    std::ofstream filler(dir_ + "/" + name, std::ios::binary);
    const std::vector<char> page(4096, 'f');
    while (filler.write(page.data(), page.size()) && filler.flush()) {
    }
  }

 private:
  std::string dir_;
  bool mounted_ = false;
};

}  // namespace platform::testing
