// The signals that end the program and that a handler of ours cleans up
// after before letting them end it: SIGTERM, SIGHUP, SIGINT, SIGQUIT, and
// SIGABRT, for a crash through std::terminate, which leaves no destructor
// to do it. A signal the program was started with ignored (a BBS that
// ignores the interrupt key) stays ignored: it would not have ended the
// program.
#pragma once

#include <signal.h>

#include <array>

namespace platform {

inline constexpr std::array<int, 5> kEndingSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT};
using EndingActions = std::array<struct sigaction, kEndingSignals.size()>;

// Puts handler on each ending signal that is not ignored; previous gets
// the dispositions found.
void trapEndingSignals(void (*handler)(int), EndingActions& previous);

// A file-size limit (a ulimit the BBS set) is a full disk: the write that
// passes it fails with EFBIG and is taken back, instead of SIGXFSZ ending
// the program in the middle of a record or a line.
void ignoreFileSizeSignal();

// For a handler that has done its part: the signal unblocked and raised
// again, for the disposition now in place to act on.
void reraise(int sig);

}  // namespace platform
