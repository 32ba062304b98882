// What a terminating signal gives back of the tty lines this process
// holds, before it ends the program as it would have: first each device's
// settings as they were found and its exclusive mode cleared (a line left
// raw at the caller's rate, or exclusive, is no use to the program the
// line goes back to), then the lock files this process made. A handler
// reaches only static storage, so each held thing leaves a copy in a slot
// there for as long as a SignalRelease holds it.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string>

namespace platform {

class SignalRelease {
 public:
  // A lock file to remove. Where no slot is free (or the path is too
  // long) a signal leaves it as it is.
  static SignalRelease lockFile(const std::string& path);
  // A device open on fd: found goes back on it, and its exclusive mode is
  // cleared when clearExclusive.
  static SignalRelease device(int fd, const termios& found, bool clearExclusive);

  SignalRelease() = default;
  ~SignalRelease() { drop(); }
  SignalRelease(SignalRelease&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  SignalRelease& operator=(SignalRelease&& other) noexcept;
  SignalRelease(const SignalRelease&) = delete;
  SignalRelease& operator=(const SignalRelease&) = delete;

  // Frees the slot: what it named is the holder's to give back again.
  void drop();

 private:
  explicit SignalRelease(int slot) : slot_(slot) {}
  int slot_ = -1;
};

// Blocks the ending signals while it lives, so that a line's open or
// close is not cut between its steps; one that came meanwhile acts once
// they are unblocked.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace platform
