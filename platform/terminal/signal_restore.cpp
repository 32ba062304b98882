#include "platform/terminal/signal_restore.h"

#include <unistd.h>

#include <atomic>

namespace platform {
namespace {

// A signal handler reaches only static storage: the one live terminal
// leaves its restore data here.
std::atomic<const SignalRestore*> liveRestore{nullptr};

extern "C" void restoreAndReraise(int sig) {
  const SignalRestore* restore = liveRestore.load();
  if (restore && !restore->handedOver) {
    [[maybe_unused]] ssize_t written =
        write(STDOUT_FILENO, restore->reset.data(), restore->resetLength);
    tcsetattr(STDIN_FILENO, TCSANOW, &restore->settings);
  }
  signal(sig, SIG_DFL);
  reraise(sig);
}

}  // namespace

void RestoringSignals::trap(const SignalRestore& restore) {
  liveRestore.store(&restore);
  trapEndingSignals(restoreAndReraise, previous_);
}

void RestoringSignals::untrap() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], &previous_[i], nullptr);
  }
  liveRestore.store(nullptr);
}

}  // namespace platform
