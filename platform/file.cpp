#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace platform {
namespace {

mode_t currentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool File::open(const std::string& path, Mode mode) {
  close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read:
      flags |= O_RDONLY;
      break;
    case Mode::ReadWrite:
      flags |= O_RDWR;
      break;
    case Mode::ReadWriteCreate:
      flags |= O_RDWR | O_CREAT;
      break;
    case Mode::Append:
      flags |= O_WRONLY | O_APPEND | O_CREAT;
      break;
  }
  fd_ = ::open(path.c_str(), flags, 0666);
  if (fd_ >= 0) {
    struct stat info {};
    if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) close();
  }
  return fd_ >= 0;
}

// The content goes into a scratch file beside the target, which is then
// linked in under the target's name: link() fails when the name exists.
bool File::createWith(const std::string& path, std::string_view content) {
  close();
  std::string scratch = path + ".XXXXXX";
  fd_ = mkstemp(scratch.data());
  if (fd_ < 0) return false;
  fchmod(fd_, 0666 & ~currentUmask());
  bool written = append(content);
  close();
  bool created = written && link(scratch.c_str(), path.c_str()) == 0;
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

std::vector<std::uint8_t> File::readAt(std::int64_t offset, std::size_t count) const {
  std::vector<std::uint8_t> data(count);
  std::size_t got = 0;
  while (fd_ >= 0 && got < count) {
    ssize_t n = pread(fd_, data.data() + got, count - got, offset + got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  data.resize(got);
  return data;
}

bool File::writeAt(std::int64_t offset, const void* data, std::size_t count) {
  auto bytes = static_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  while (fd_ >= 0 && done < count) {
    ssize_t n = pwrite(fd_, bytes + done, count - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return done == count;
}

bool File::append(std::string_view data) {
  // A file not opened for appending has its offset at the start.
  if (fd_ >= 0 && lseek(fd_, 0, SEEK_END) < 0) return false;
  std::size_t done = 0;
  while (fd_ >= 0 && done < data.size()) {
    ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return done == data.size();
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

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text.substr(start, stop - start));
    start = next;
  }
  return lines;
}

}  // namespace platform
