// The UUCP line lock and the system console check.
#include "platform/serial/line_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace platform {
namespace {

// ---- names, lock files and processes ----

// The name a path goes by below /dev, "/" as "_" (as minicom and ser2net
// name it); outside /dev its last part.
std::string belowDev(const std::string& path) {
  std::string name = path;
  if (name.starts_with("/dev/")) {
    name.erase(0, 5);
  } else if (std::size_t slash = name.rfind('/'); slash != std::string::npos) {
    name.erase(0, slash + 1);
  }
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

// The last part of a path (as cu names it).
std::string lastPart(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string resolved(const std::string& path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) ? buffer : path;
}

// The links of a folder that lead to device (a resolved path).
std::vector<std::string> linksTo(const std::string& folder, const std::string& device) {
  std::vector<std::string> links;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return links;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string link = folder + "/" + entry->d_name;
    if (entry->d_name[0] != '.' && resolved(link) == device) links.push_back(link);
  }
  ::closedir(dir);
  std::sort(links.begin(), links.end());
  return links;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The PID a lock file holds: ten characters of ASCII (blanks first), or
// the four binary bytes of older programs. None when there is no file;
// 0 when it holds no PID; -1 when it cannot be read (error says why).
std::optional<pid_t> lockOwner(const std::string& file, int* error = nullptr) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) return std::nullopt;
  if (fd < 0) {
    if (error) *error = errno;
    return -1;
  }
  char text[64];
  ssize_t count = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (count <= 0) return 0;
  text[count] = '\0';
  int binary = 0;
  char* end = nullptr;
  long number = std::strtol(text, &end, 10);
  if (end != text && number > 0 && number <= INT32_MAX) return static_cast<pid_t>(number);
  if (count == sizeof binary) {
    std::memcpy(&binary, text, sizeof binary);
    if (binary > 0) return binary;
  }
  return 0;
}

bool isAlive(pid_t pid) {
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// The parent of a process as /proc tells it; 0 when it cannot.
pid_t parentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // "PID (COMMAND) STATE PPID ...", where COMMAND may hold anything.
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 1));
  std::string state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

bool isSelfOrAncestor(pid_t pid) {
  pid_t at = ::getpid();
  for (int depth = 0; at > 0 && depth < 256; ++depth) {
    if (at == pid) return true;
    at = parentOf(at);
  }
  return false;
}

// Written whole under a name of its own, then linked in place, so that no
// other program ever reads a lock of this process half written. EEXIST:
// another program has one there.
int makeLock(const std::string& directory, const std::string& file) {
  const std::string scratch = directory + "/LTMP." + std::to_string(::getpid());
  ::unlink(scratch.c_str());
  int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  char text[16];
  int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
  int error = ::write(fd, text, length) == length ? 0 : (errno ? errno : EIO);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::link(scratch.c_str(), file.c_str()) != 0) error = errno;
  ::unlink(scratch.c_str());
  return error;
}

std::string firstDirectory(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    if (isDirectory(candidate)) return candidate;
  }
  return {};
}

// The process whose flock is on the device of fd, as /proc/locks tells it
// ("1: FLOCK  ADVISORY  WRITE 812 00:05:123 0 EOF", the device as
// major:minor in hex, then the inode); none where it cannot be read.
std::optional<pid_t> flockHolder(int fd) {
  struct stat device {};
  if (::fstat(fd, &device) != 0) return std::nullopt;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, where;
    long pid = 0;
    if (!(fields >> number >> kind) || kind != "FLOCK") continue;  // "->": a waiter
    if (!(fields >> mode >> access >> pid >> where)) continue;
    unsigned major = 0, minor = 0;
    unsigned long inode = 0;
    if (std::sscanf(where.c_str(), "%x:%x:%lu", &major, &minor, &inode) == 3 &&
        ::makedev(major, minor) == device.st_dev && inode == device.st_ino && pid > 0) {
      return static_cast<pid_t>(pid);
    }
  }
  return std::nullopt;
}

// Why the line is used without a lock of this program's own.
std::string unlocked(const std::string& path, const std::string& why) {
  return path + ": " + why + "; other programs are not kept off the line";
}

}  // namespace

std::string lockName(const std::string& path) {
  return belowDev(resolved(path));
}

std::vector<std::string> lockNames(const std::string& path, const LinePlaces& places) {
  const std::string device = resolved(path);
  std::vector<std::string> paths{device, path};
  for (const std::string& folder : places.linkDirectories) {
    for (std::string& link : linksTo(folder, device)) paths.push_back(std::move(link));
  }
  std::vector<std::string> names{belowDev(device)};
  auto add = [&names](const std::string& name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
    }
  };
  for (const std::string& name : paths) {
    add(belowDev(name));
    add(lastPart(name));
  }
  return names;
}

// The list holds device names separated by blanks ("tty0 ttyS0").
bool isSystemConsole(const std::string& path, const LinePlaces& places) {
  std::ifstream list(places.consoleList);
  const std::string name = lockName(path);
  std::string console;
  while (list >> console) {
    if (console == name) return true;
  }
  return false;
}

Outcome LineLock::take(const std::string& path, const LinePlaces& places) {
  release();
  locksHeld_ = {};
  const std::string directory = firstDirectory(places.lockDirectories);
  if (directory.empty()) return {};
  for (const std::string& name : lockNames(path, places)) {
    if (Outcome taken = takeFile(path, directory, name); !taken) {
      release();
      return taken;
    }
  }
  return {};
}

Outcome LineLock::takeFile(const std::string& path, const std::string& directory,
                           const std::string& name) {
  const std::string file = directory + "/LCK.." + name;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (std::optional<Outcome> answer = judgeLockFound(path, file)) return *answer;
    const int error = makeLock(directory, file);
    if (error == EEXIST) continue;  // another program was quicker: look again
    if (error != 0) {
      note(unlocked(path, "no lock file " + file + " (" + std::strerror(error) + ")"));
    } else {
      files_.push_back(file);
      releases_.push_back(SignalRelease::lockFile(file));
    }
    return {};
  }
  note(unlocked(path, "the lock file " + file + " keeps changing"));
  return {};
}

// None when the way is free: no lock, or a stale one now removed.
std::optional<Outcome> LineLock::judgeLockFound(const std::string& path, const std::string& file) {
  int error = 0;
  std::optional<pid_t> owner = lockOwner(file, &error);
  if (!owner) return std::nullopt;
  if (*owner < 0) {
    return Outcome::failed(path + " may be in use: its lock file " + file + " cannot be read (" +
                           std::strerror(error) + ")");
  }
  if (isAlive(*owner)) {
    if (isSelfOrAncestor(*owner)) return Outcome();
    return Outcome::failed(path + " is in use by process " + std::to_string(*owner) +
                           " (lock file " + file + ")");
  }
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
    note(unlocked(
        path, "the stale lock file " + file + " cannot be removed (" + std::strerror(errno) + ")"));
    return Outcome();
  }
  return std::nullopt;
}

Outcome LineLock::holdDevice(int fd, const std::string& path) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return {};
  const std::optional<pid_t> holder = flockHolder(fd);
  if (holder && isSelfOrAncestor(*holder)) return {};
  return Outcome::failed(
      path + " is in use by " +
      (holder ? "process " + std::to_string(*holder) : std::string("another program")) +
      " (it holds the device with flock)");
}

void LineLock::note(const std::string& why) {
  if (locksHeld_) locksHeld_ = Outcome::failed(why);
}

void LineLock::release() {
  for (const std::string& file : files_) {
    if (lockOwner(file) == ::getpid()) ::unlink(file.c_str());
  }
  releases_.clear();
  files_.clear();
}

}  // namespace platform
