#include "platform/file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// The directory that holds path, for flushing the rename to disk.
std::string directoryOf(const std::string& path) {
  // "/a/b" gives "/a", "/b" gives "/", and "b" gives ".".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

FileReplacement::~FileReplacement() {
  if (!scratch_.empty()) {
    file_.close();
    unlink(scratch_.c_str());
  }
}

Outcome FileReplacement::begin(const std::string& path) {
  if (holdsNul(path)) return Outcome::failed(kNulInName);
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return Outcome::failed(errorText(errno));
  target_ = resolved;
  const std::string scratch = target_ + ".new";
  unlink(scratch.c_str());
  Outcome opened = file_.open(scratch, File::Mode::CreateNew);
  if (opened) scratch_ = scratch;
  return opened;
}

// A failure here shows again in commit's fsync, which reports it.
void FileReplacement::startFlush(std::int64_t offset, std::size_t count) {
  sync_file_range(file_.descriptor(), offset, static_cast<off_t>(count), SYNC_FILE_RANGE_WRITE);
}

Outcome FileReplacement::commit() {
  struct stat old {};
  if (stat(target_.c_str(), &old) != 0) return Outcome::failed(errorText(errno));
  const int fd = file_.descriptor();
  // The owner stays only where the system lets it (root, or the owner
  // itself), the group where the writer belongs to it; the mode always.
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  if (fchmod(fd, old.st_mode & 07777) != 0 || fsync(fd) != 0 ||
      rename(scratch_.c_str(), target_.c_str()) != 0) {
    return Outcome::failed(errorText(errno));
  }
  scratch_.clear();
  file_.close();
  const int directory = open(directoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    close(directory);
  }
  return {};
}

Outcome FileReplacement::canReplace(const std::string& path) {
  char resolved[PATH_MAX];
  if (holdsNul(path)) return Outcome::failed(kNulInName);
  if (!realpath(path.c_str(), resolved)) return Outcome::failed(errorText(errno));
  const std::string directory = directoryOf(resolved);
  if (faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return Outcome::failed("its directory " + directory +
                           " takes no new file: " + errorText(errno));
  }
  return {};
}

}  // namespace platform
