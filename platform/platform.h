// Everything the door gets from the machine, handed to a run as one
// object: the clock, the local screen and keyboard, the FOSSIL driver, DOS
// file names, the environment, the command interpreter, and idling.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "platform/fossil_driver.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"

namespace platform {

// Gives the processor back after a polling pass that found nothing: blocks
// until something the loop looks at may have changed (a byte or a carrier
// change from a line, a key or a resize at the terminal, a signal) or the
// clock reaches the loop's deadline, in ticks or finer. What the lines
// collected is sent first. A deadline already reached returns at once.
class Idler {
 public:
  static constexpr std::uint64_t kNoDeadline = std::numeric_limits<std::uint64_t>::max();

  virtual ~Idler() = default;
  virtual void idleUntil(std::uint64_t deadline) = 0;
  // The same with a deadline finer than a tick: an idler that waits in
  // real time ends the wait at that moment, one that only counts ticks at
  // the first tick from it.
  virtual void idleUntilInstant(Instant deadline) { idleUntil(Clock::firstTickFrom(deadline)); }
  // For a loop without a deadline of its own.
  void idle() { idleUntil(kNoDeadline); }
};

// Runs the command interpreter as a child program and waits for it.
class Shell {
 public:
  virtual ~Shell() = default;
  // An empty name runs $SHELL, or /bin/sh. False when nothing could run
  // (for example with no terminal to hand to it).
  virtual bool runInterpreter(const std::string& dosName) = 0;
};

struct Platform {
  Clock& clock;
  TextScreen& screen;
  Keyboard& keyboard;
  FossilDriver& fossil;
  DosFiles& files;
  const Environment& environment;
  Shell& shell;
  Idler& idler;
};

}  // namespace platform
