// Giving the terminal back from a signal handler: while the signals are
// trapped, the signals that end the program (see ending_signals.h) first
// send the terminal's reset and put its settings back, then end the
// program as they would have.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <csignal>
#include <cstddef>

#include "platform/ending_signals.h"

namespace platform {

// What a signal handler needs to give the terminal back; plain data, so
// the handler touches nothing that is not async-signal-safe.
struct SignalRestore {
  termios settings{};
  std::array<char, 512> reset{};
  volatile std::size_t resetLength = 0;
  volatile std::sig_atomic_t handedOver = 0;  // a child has the terminal
};

// One at a time: signal dispositions belong to the process.
class RestoringSignals {
 public:
  // The handlers restore from restore, which must outlive the trap.
  void trap(const SignalRestore& restore);
  // The dispositions as they were before the trap.
  void untrap();

 private:
  EndingActions previous_{};
};

}  // namespace platform
