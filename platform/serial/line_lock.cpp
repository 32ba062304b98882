// The UUCP line lock and the system console check.
#include "platform/serial/line_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/ending_signals.h"

namespace platform {
namespace {

// ---- removing the locks from a signal handler ----

// A handler reaches only static storage: each held lock leaves its file
// name in a slot.
constexpr std::size_t kSlots = 8;
constexpr std::size_t kPathSize = 4096;
struct Slot {
  std::atomic<bool> used{false};
  char path[kPathSize]{};
};
std::array<Slot, kSlots> slots;

EndingActions previousActions{};
int slotsInUse = 0;

// Removes the locks, then lets the signal do what it did before (the
// terminal's handler gives the terminal back and ends the program).
extern "C" void removeLocksAndReraise(int sig) {
  for (Slot& slot : slots) {
    if (slot.used.load()) ::unlink(slot.path);
  }
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (kEndingSignals[i] == sig) ::sigaction(sig, &previousActions[i], nullptr);
  }
  reraise(sig);
}

// Only where the handler is still this one: a later handler that chains to
// it stays as it is.
void untrapEndingSignals() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    struct sigaction now {};
    ::sigaction(kEndingSignals[i], nullptr, &now);
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == removeLocksAndReraise) {
      ::sigaction(kEndingSignals[i], &previousActions[i], nullptr);
    }
  }
}

int useSlot(const std::string& path) {
  if (path.size() >= kPathSize) return -1;
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (slots[i].used.load()) continue;
    if (slotsInUse++ == 0) trapEndingSignals(removeLocksAndReraise, previousActions);
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].used.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

void freeSlot(int slot) {
  if (slot < 0) return;
  slots[slot].used.store(false);
  if (--slotsInUse == 0) untrapEndingSignals();
}

// ---- lock files and processes ----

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

// Why the line is used without a lock of this program's own.
std::string unlocked(const std::string& path, const std::string& why) {
  return path + ": " + why + "; other programs are not kept off the line";
}

}  // namespace

std::string lockName(const std::string& path) {
  char resolved[PATH_MAX];
  std::string name = ::realpath(path.c_str(), resolved) ? resolved : path;
  if (name.starts_with("/dev/")) {
    name.erase(0, 5);
  } else if (std::size_t slash = name.rfind('/'); slash != std::string::npos) {
    name.erase(0, slash + 1);
  }
  for (char& ch : name) {
    if (ch == '/') ch = '_';
  }
  return name;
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

bool LineLock::take(const std::string& path, const LinePlaces& places) {
  release();
  problem_.clear();
  const std::string directory = firstDirectory(places.lockDirectories);
  if (directory.empty()) return true;
  const std::string file = directory + "/LCK.." + lockName(path);
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (std::optional<bool> answer = judgeLockFound(path, file)) return *answer;
    const int error = makeLock(directory, file);
    if (error == EEXIST) continue;  // another program was quicker: look again
    if (error != 0) {
      problem_ = unlocked(path, "no lock file " + file + " (" + std::strerror(error) + ")");
    } else {
      file_ = file;
      slot_ = useSlot(file_);
    }
    return true;
  }
  problem_ = unlocked(path, "the lock file " + file + " keeps changing");
  return true;
}

// None when the way is free: no lock, or a stale one now removed.
std::optional<bool> LineLock::judgeLockFound(const std::string& path, const std::string& file) {
  int error = 0;
  std::optional<pid_t> owner = lockOwner(file, &error);
  if (!owner) return std::nullopt;
  if (*owner < 0) {
    problem_ = path + " may be in use: its lock file " + file + " cannot be read (" +
               std::strerror(error) + ")";
    return false;
  }
  if (isAlive(*owner)) {
    if (isSelfOrAncestor(*owner)) return true;
    problem_ =
        path + " is in use by process " + std::to_string(*owner) + " (lock file " + file + ")";
    return false;
  }
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
    problem_ = unlocked(
        path, "the stale lock file " + file + " cannot be removed (" + std::strerror(errno) + ")");
    return true;
  }
  return std::nullopt;
}

void LineLock::release() {
  if (file_.empty()) return;
  if (lockOwner(file_) == ::getpid()) ::unlink(file_.c_str());
  freeSlot(slot_);
  slot_ = -1;
  file_.clear();
}

}  // namespace platform
