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
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

}  // namespace

void RestoringSignals::trap(const SignalRestore& restore) {
  liveRestore.store(&restore);
  struct sigaction action {};
  action.sa_handler = restoreAndReraise;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], nullptr, &previous_[i]);
    bool ignored = !(previous_[i].sa_flags & SA_SIGINFO) && previous_[i].sa_handler == SIG_IGN;
    if (!ignored) sigaction(kSignals[i], &action, nullptr);
  }
}

void RestoringSignals::untrap() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], &previous_[i], nullptr);
  }
  liveRestore.store(nullptr);
}

}  // namespace platform
