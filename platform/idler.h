// Idling on the real machine: before each wait every source (the serial
// lines, the terminal) sends or draws what must not wait and says what it
// waits on; then one ppoll blocks until news on one of them, a signal, or
// the earliest deadline; then each source takes in what came. No tick of
// its own: a door waiting for its caller wakes as often as its deadlines
// and its line say.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/outcome.h"
#include "platform/platform.h"
#include "platform/wait_set.h"

namespace platform {

// A wait that nothing could end: no descriptor to watch, no signal
// allowed, no deadline.
class EndlessWait : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class RealIdler : public Idler {
 public:
  // What becomes of a wait that nothing could end: a fault (EndlessWait
  // is thrown), or, for the sysop's run, a wait cut to kEndlessWaitBound
  // and a note for the sysop.
  enum class EndlessWaits { fail, bound };
  static constexpr std::chrono::seconds kEndlessWaitBound{1};

  // The signal mask in force now is the one kept outside the waits.
  RealIdler(const Clock& clock, std::vector<WaitSource*> sources,
            EndlessWaits endless = EndlessWaits::fail);
  void idleUntil(std::uint64_t deadline) override;
  void idleUntilInstant(Instant deadline) override;
  // For the sysop: sound while every wait had something that could end
  // it, or that one had not.
  const Outcome& health() const { return health_; }

 private:
  // Waits until the loop's deadline, a tick or a moment (kNoDeadline and
  // none for no deadline).
  void wait(std::uint64_t tick, std::optional<Instant> instant);
  // How long the wait may last, the sources' own times counted; none for
  // no limit.
  std::optional<std::chrono::nanoseconds> timeLeft(std::uint64_t tick,
                                                   std::optional<Instant> instant) const;
  // Nothing can end the wait: fails, or bounds it.
  std::chrono::nanoseconds endlessWait();

  const Clock& clock_;
  std::vector<WaitSource*> sources_;
  EndlessWaits endless_;
  WaitSet set_;
  sigset_t outsideMask_;
  Outcome health_;
};

}  // namespace platform
