// Who else may use a tty line. One program on a line at a time, as the
// programs a sysop runs beside the door agree on it, in two ways:
// - UUCP lock files (mgetty, minicom, cu, ser2net): LCK..<name> in the
//   lock directory, holding the owner's PID in ten characters and a
//   newline, taken before the device is opened. Each program names the
//   device its own way (the kernel's name, the path it was given below
//   /dev with "/" as "_", or only its last part), so a line is locked
//   under every name a peer may use: its kernel name, the name it was
//   given, and the /dev/serial/by-id and by-path links that lead to it.
// - flock(2) on the device itself (picocom, tio), held while it is open.
// A lock of a process that is gone is stale and taken over where the lock
// directory lets this process remove it; one of this process or of one of
// its ancestors (mgetty, which answered the call and started the BBS,
// keeps its lock; a BBS that holds the device keeps its flock) lets the
// line be used without that lock of its own. The lock files this process
// made are removed when it lets the line go, and also when a terminating
// signal ends the program. And the system console, which the kernel's
// messages and a login may use, is no line for a caller.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/outcome.h"
#include "platform/serial/signal_release.h"

namespace platform {

// Where the lock files live (the first directory that exists), the
// folders of the stable links to serial devices, and the file that names
// the system console; a test points them elsewhere.
struct LinePlaces {
  std::vector<std::string> lockDirectories{"/run/lock", "/var/lock"};
  std::vector<std::string> linkDirectories{"/dev/serial/by-id", "/dev/serial/by-path"};
  std::string consoleList = "/sys/class/tty/console/active";
};

// The name a device goes by in a lock file: its path below /dev with
// symbolic links followed and "/" as "_" ("ttyUSB0" for a
// /dev/serial/by-id link to /dev/ttyUSB0, "pts_3" for /dev/pts/3), else
// its last part.
std::string lockName(const std::string& path);

// Every name a peer may lock the device under, the kernel's first: for
// the path given and each link of the link directories that leads to the
// same device, the path below /dev with "/" as "_" and its last part.
std::vector<std::string> lockNames(const std::string& path, const LinePlaces& places);

// True when the device is one of the consoles the console list names.
bool isSystemConsole(const std::string& path, const LinePlaces& places);

class LineLock {
 public:
  LineLock() = default;
  ~LineLock() { release(); }
  LineLock(const LineLock&) = delete;
  LineLock& operator=(const LineLock&) = delete;

  // The lock files, before the device is opened. Refused when a live
  // process other than this one and its ancestors holds the line under any
  // of its names, saying which; no lock of this process is then left.
  // Done otherwise, also when a lock could not be made (locksHeld() then
  // says why, and the line is used without it).
  Outcome take(const std::string& path, const LinePlaces& places);
  // The flock on the device just opened on fd, held until fd is closed.
  // Refused when another program holds one, naming it.
  Outcome holdDevice(int fd, const std::string& path);
  // Removes the lock files this process made, where they still hold its
  // PID.
  void release();
  // The lock files this process made and holds.
  const std::vector<std::string>& files() const { return files_; }
  // Done when the line taken has all its locks, otherwise why it goes
  // without one.
  const Outcome& locksHeld() const { return locksHeld_; }

 private:
  // Takes the lock file for one name; refused when a peer holds it.
  Outcome takeFile(const std::string& path, const std::string& directory, const std::string& name);
  // What a lock already there answers (done: the line may be used without
  // a lock of its own); none when there is none, or it was stale and is
  // gone.
  std::optional<Outcome> judgeLockFound(const std::string& path, const std::string& file);
  // A reason the line goes without one of its locks; the first is kept.
  void note(const std::string& why);

  std::vector<std::string> files_;
  std::vector<SignalRelease> releases_;  // where the signal handler finds the files
  Outcome locksHeld_;
};

}  // namespace platform
