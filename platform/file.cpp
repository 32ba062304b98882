/*
 * Wraps one descriptor, where -1 means closed, and turns system errors into words for the caller.
 * An open is followed by a check of the descriptor itself, so the file tested is the one later
 * read or written. Reads and writes carry their own offset, leave the file position alone and
 * carry on after short transfers and interrupting signals. An append takes the end from size and
 * goes through writeAt, two separate steps, so writers sharing a file must hold the lock across
 * the whole append.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {
namespace {

mode_t currentUmask() {
  // umask can only be read by setting it, so it is set to 0 and put back at once.
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

std::string notRegular(mode_t mode) {
  const char* kind = "something";
  if (S_ISDIR(mode)) kind = "a directory";
  if (S_ISFIFO(mode)) kind = "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) kind = "a device";
  if (S_ISSOCK(mode)) kind = "a socket";
  return std::string(kind) + ", not a regular file";
}

int openFlags(File::Mode mode) {
  // Never wait in open (a FIFO with no writer, a device), and never take
  // a terminal named by mistake as the controlling one.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  switch (mode) {
    case File::Mode::Read:
      return flags | O_RDONLY;
    case File::Mode::ReadWrite:
      return flags | O_RDWR;
    case File::Mode::ReadWriteCreate:
      return flags | O_RDWR | O_CREAT;
    case File::Mode::Append:
      // On Linux a pwrite to a descriptor opened with O_APPEND goes to the end of the file
      // whatever offset it is given.
      return flags | O_RDWR | O_APPEND;
    case File::Mode::CreateNew:
      return flags | O_RDWR | O_CREAT | O_EXCL;
  }
  return flags;
}

Outcome failedWith(int error) {
  return Outcome::failed(error == EFBIG ? kFileSizeLimitReached : errorText(error));
}

// A name that is there but no regular file says what it is; errno alone
// would tell of a FIFO with no writer as "no such device or address".
Outcome failedOn(const std::string& path, int error) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return Outcome::failed(notRegular(info.st_mode));
  }
  return failedWith(error);
}

}  // namespace

std::string errorText(int error) {
  std::string text = std::strerror(error);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

bool holdsNul(std::string_view path) {
  return path.find('\0') != std::string_view::npos;
}

// The source is left at -1, so its destructor does not close the descriptor that now belongs to
// this object.
File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)), notFound_(other.notFound_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    notFound_ = other.notFound_;
  }
  return *this;
}

Outcome File::open(const std::string& path, Mode mode) {
  close();
  notFound_ = false;
  if (holdsNul(path)) return Outcome::failed(kNulInName);
  fd_ = ::open(path.c_str(), openFlags(mode), 0666);
  // errno is read before failedOn makes a system call that could change it.
  notFound_ = fd_ < 0 && errno == ENOENT;
  if (fd_ < 0) return failedOn(path, errno);
  return checkOpened();
}

Outcome File::checkOpened() {
  struct stat info {};
  Outcome opened;
  if (fstat(fd_, &info) != 0) {
    opened = failedWith(errno);
  } else if (!S_ISREG(info.st_mode)) {
    opened = Outcome::failed(notRegular(info.st_mode));
  } else {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  }
  // A refused descriptor is closed here, so isOpen is false after any failed open.
  if (!opened) close();
  return opened;
}

// The content goes into a scratch file beside the target, which is then
// linked in under the target's name: link() fails when the name exists.
Outcome File::createWith(const std::string& path, std::string_view content) {
  close();
  if (holdsNul(path)) return Outcome::failed(kNulInName);
  // The scratch name lies in the target's own directory because link cannot cross file systems;
  // mkstemp replaces the six X's in place.
  std::string scratch = path + ".XXXXXX";
  fd_ = mkstemp(scratch.data());
  if (fd_ < 0) return failedWith(errno);
  // mkstemp makes the file readable by its owner alone. With a umask of 022 this gives 0644, the
  // mode a plain open would have given.
  fchmod(fd_, 0666 & ~currentUmask());
  Outcome created = append(content);
  close();
  if (created && link(scratch.c_str(), path.c_str()) != 0) created = failedOn(path, errno);
  // This is right after a success too: the target name is then a second link to the same content,
  // and only the scratch name goes.
  unlink(scratch.c_str());
  return created;
}

void File::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::int64_t File::size() const {
  struct stat info {};
  return fd_ >= 0 && fstat(fd_, &info) == 0 ? info.st_size : 0;
}

std::size_t File::readInto(std::int64_t offset, void* buffer, std::size_t count) const {
  auto bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t got = 0;
  while (fd_ >= 0 && got < count) {
    ssize_t n = pread(fd_, bytes + got, count - got, offset + static_cast<std::int64_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file. An error also ends the loop, so a short count does not tell the
    // two apart.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

std::vector<std::uint8_t> File::readAt(std::int64_t offset, std::size_t count) const {
  std::vector<std::uint8_t> data(count);
  // Asking for 100 bytes where 40 remain returns a vector of 40.
  data.resize(readInto(offset, data.data(), count));
  return data;
}

Outcome File::writeAll(std::int64_t offset, const void* data, std::size_t count) {
  auto bytes = static_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = pwrite(fd_, bytes + done, count - done, offset + static_cast<std::int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A write that takes no bytes without an error is reported as a full disk, which also keeps
    // the loop from running forever.
    if (n <= 0) return failedWith(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// What a write that stopped part-way added comes off again; the write's
// own error stays the problem told.
void File::cutBackTo(std::int64_t length) {
  // Only growth is undone: bytes overwritten within the old length stay as the failed write left
  // them.
  if (size() <= length) return;
  while (ftruncate(fd_, length) != 0 && errno == EINTR) {
  }
}

Outcome File::writeAt(std::int64_t offset, const void* data, std::size_t count) {
  // The length must be taken before the write. If 128 bytes at the end of a 300-byte file stop
  // after 50, the file is cut from 350 back to 300. Bytes another writer added meanwhile would go
  // too, hence the lock on shared files.
  const std::int64_t before = size();
  Outcome written = writeAll(offset, data, count);
  if (!written) cutBackTo(before);
  return written;
}

Outcome File::append(std::string_view data) {
  // Without this test an empty append to a closed object would count as done, since writeAll makes
  // no system call for zero bytes.
  if (fd_ < 0) return failedWith(EBADF);
  return writeAt(size(), data.data(), data.size());
}

std::string_view File::lineBreakBeforeAppend() const {
  const std::int64_t length = size();
  if (length == 0) return "";
  // If this read fails, last is empty, matches neither ending below and gives CR LF.
  const std::vector<std::uint8_t> last = readAt(length - 1, 1);
  if (last == std::vector<std::uint8_t>{'\n'}) return "";
  if (last == std::vector<std::uint8_t>{'\r'}) return "\n";
  return "\r\n";
}

void File::dropCached(std::int64_t offset, std::size_t count) {
  // A count of 0 would mean everything from offset to the end of the file.
  if (fd_ >= 0) posix_fadvise(fd_, offset, static_cast<off_t>(count), POSIX_FADV_DONTNEED);
}

bool File::sameFileAs(const std::string& path) const {
  struct stat mine {};
  struct stat named {};
  // Device and inode together identify a file, so another name or a symbolic link to it matches. A
  // name that is gone gives false.
  return fd_ >= 0 && fstat(fd_, &mine) == 0 && !holdsNul(path) && stat(path.c_str(), &named) == 0 &&
         mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

std::string File::readAll() const {
  std::vector<std::uint8_t> data = readAt(0, static_cast<std::size_t>(size()));
  return {data.begin(), data.end()};
}

void File::lock() {
  while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

void File::unlock() {
  if (fd_ >= 0) flock(fd_, LOCK_UN);
}

// The lock belongs to the open file and not to its name, so the name is compared only once the
// lock is held. On a mismatch, open closes the old descriptor, and the next round locks the new
// file and compares again, since it may have been replaced too. A closed object works as well:
// lock does nothing, the comparison fails and the file is opened.
Outcome File::lockCurrent(const std::string& path, Mode mode) {
  for (;;) {
    lock();
    if (sameFileAs(path)) return {};
    if (Outcome opened = open(path, mode); !opened) return opened;
  }
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The start of the next line is fixed before end is clamped, while npos still shows that no LF
    // was found.
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::size_t stop = end;
    // One CR at most is dropped. "a", CR LF, LF, "b" gives "a", an empty line and "b"; a final LF
    // adds no empty line after it.
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text.substr(start, stop - start));
    start = next;
  }
  return lines;
}

}  // namespace platform
