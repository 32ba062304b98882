#include "platform/serial/carrier_watch.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace platform {

namespace {

// The signal that ends the thread's wait: its handler does nothing, and
// with no restart the wait returns EINTR.
int wakeSignal() {
  static const int signal = [] {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    sigaction(SIGRTMIN, &action, nullptr);
    return static_cast<int>(SIGRTMIN);
  }();
  return signal;
}

// Every signal but the wake signal goes to the door's own thread.
void takeOnlyTheWakeSignal() {
  sigset_t all;
  sigfillset(&all);
  sigdelset(&all, wakeSignal());
  pthread_sigmask(SIG_SETMASK, &all, nullptr);
}

}  // namespace

CarrierWatch::CarrierWatch(ModemLines& lines, int fd)
    : lines_(lines), fd_(fd), event_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  wakeSignal();
  thread_ = std::thread([this] { run(); });
}

// The signal may come just before the thread starts its wait and be lost,
// so it is sent until the thread has gone.
CarrierWatch::~CarrierWatch() {
  stopping_ = true;
  while (!finished_) {
    pthread_kill(thread_.native_handle(), wakeSignal());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  thread_.join();
  if (event_ >= 0) ::close(event_);
}

void CarrierWatch::run() {
  takeOnlyTheWakeSignal();
  while (!stopping_) {
    int error = lines_.waitForChange(fd_);
    if (stopping_) break;
    if (error == EINTR) continue;
    if (error != 0) refused_ = true;
    signal();
    if (refused_) break;
  }
  finished_ = true;
}

void CarrierWatch::signal() {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(event_, &one, sizeof one);
}

void CarrierWatch::takeNews() {
  std::uint64_t count = 0;
  [[maybe_unused]] ssize_t got = ::read(event_, &count, sizeof count);
}

}  // namespace platform
