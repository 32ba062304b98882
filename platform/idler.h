// Idling on the real machine: before each wait every source (the serial
// lines, the terminal) sends or draws what must not wait and says what it
// waits on; then one ppoll blocks until news on one of them, a signal, or
// the earliest deadline; then each source takes in what came. No tick of
// its own: a door waiting for its caller wakes as often as its deadlines
// and its line say.
#pragma once

#include <signal.h>

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/wait_set.h"

namespace platform {

class RealIdler : public Idler {
 public:
  // The signal mask in force now is the one kept outside the waits.
  RealIdler(const Clock& clock, std::vector<WaitSource*> sources);
  void idleUntil(std::uint64_t deadline) override;

 private:
  // How long the wait may last; none for no limit.
  std::optional<std::chrono::nanoseconds> timeLeft(std::uint64_t deadline) const;

  const Clock& clock_;
  std::vector<WaitSource*> sources_;
  WaitSet set_;
  sigset_t outsideMask_;
};

}  // namespace platform
