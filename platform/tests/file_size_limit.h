// A file-size limit on this process while a test runs, which makes the
// kernel cut a write short at that many bytes and fail the next, the way a
// full disk does: a full file system without mounting one. SIGXFSZ is
// ignored meanwhile, so the write fails instead of ending the process.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace platform::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

}  // namespace platform::testing
