// Who else may use a tty line. One program on a line at a time, as ser2net,
// minicom, cu and mgetty agree on it: a UUCP lock file LCK..<device name>
// in the lock directory, holding the owner's PID in ten characters and a
// newline, taken before the device is opened. A lock of a process that is
// gone is stale and taken over; one of this process or of one of its
// ancestors (mgetty, which answered the call and started the BBS, keeps its
// lock) lets the line be used without a lock of its own. The lock this
// process made is removed when it lets the line go, and also when a
// terminating signal ends the program. And the system console, which the
// kernel's messages and a login may use, is no line for a caller.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Where the lock files live (the first directory that exists), and the
// file that names the system console; a test points them elsewhere.
struct LinePlaces {
  std::vector<std::string> lockDirectories{"/run/lock", "/var/lock"};
  std::string consoleList = "/sys/class/tty/console/active";
};

// The name a device goes by in a lock file: its path below /dev with
// symbolic links followed and "/" as "_" ("ttyUSB0" for a
// /dev/serial/by-id link to /dev/ttyUSB0, "pts_3" for /dev/pts/3), else
// its last part.
std::string lockName(const std::string& path);

// True when the device is one of the consoles the console list names.
bool isSystemConsole(const std::string& path, const LinePlaces& places);

class LineLock {
 public:
  LineLock() = default;
  ~LineLock() { release(); }
  LineLock(const LineLock&) = delete;
  LineLock& operator=(const LineLock&) = delete;

  // False when a live process other than this one and its ancestors holds
  // the line; problem() then says which. True otherwise, also when no lock
  // could be made (problem() then says why, and the line is used unlocked).
  bool take(const std::string& path, const LinePlaces& places);
  // Removes the lock this process made, if it still holds this PID.
  void release();
  // The lock file this process made and holds; empty when it holds none.
  const std::string& file() const { return file_; }
  const std::string& problem() const { return problem_; }

 private:
  // What a lock already there answers (true: the line may be used without
  // a lock of its own; false: refused); none when there is none, or it
  // was stale and is gone.
  std::optional<bool> judgeLockFound(const std::string& path, const std::string& file);

  std::string file_;
  std::string problem_;
  int slot_ = -1;  // where the signal handler finds the file
};

}  // namespace platform
