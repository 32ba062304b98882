/*
 * Puts one handler on the ending signals, keeping the old dispositions for the caller to restore
 * before it calls reraise.
 */
#include "platform/ending_signals.h"

#include <cstddef>

namespace platform {

void trapEndingSignals(void (*handler)(int), EndingActions& previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], nullptr, &previous[i]);
    // sa_handler holds the disposition only when SA_SIGINFO is clear.
    bool ignored = !(previous[i].sa_flags & SA_SIGINFO) && previous[i].sa_handler == SIG_IGN;
    if (!ignored) sigaction(kEndingSignals[i], &action, nullptr);
  }
}

void ignoreFileSizeSignal() {
  signal(SIGXFSZ, SIG_IGN);
}

void reraise(int sig) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  // A signal is normally blocked while its handler runs, so without this the raise would stay
  // pending until the handler returned.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

}  // namespace platform
