#include "platform/idler.h"

#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace platform {

RealIdler::RealIdler(const Clock& clock, std::vector<WaitSource*> sources, EndlessWaits endless)
    : clock_(clock), sources_(std::move(sources)), endless_(endless) {
  pthread_sigmask(SIG_SETMASK, nullptr, &outsideMask_);
}

std::optional<std::chrono::nanoseconds> RealIdler::timeLeft(std::uint64_t tick,
                                                            std::optional<Instant> instant) const {
  std::optional<std::chrono::nanoseconds> left;
  if (instant) left = std::max(std::chrono::nanoseconds(0), *instant - clock_.instant());
  if (tick = std::min(tick, set_.earliestTick()); tick != kNoDeadline) {
    left = left ? std::min(*left, clock_.untilTick(tick)) : clock_.untilTick(tick);
  }
  if (const std::optional<WaitSet::Time>& at = set_.earliest()) {
    auto untilAt = std::max(std::chrono::nanoseconds(0), *at - WaitSet::Time::clock::now());
    left = left ? std::min(*left, untilAt) : untilAt;
  }
  return left;
}

std::chrono::nanoseconds RealIdler::endlessWait() {
  if (endless_ == EndlessWaits::fail) {
    throw EndlessWait("a wait with no line, key, signal or deadline that could end it");
  }
  health_ = Outcome::failed(
      "a wait had no line, key or deadline that could end it; it was cut short after " +
      std::to_string(kEndlessWaitBound.count()) + " second");
  return kEndlessWaitBound;
}

void RealIdler::idleUntil(std::uint64_t deadline) {
  wait(deadline, std::nullopt);
}

void RealIdler::idleUntilInstant(Instant deadline) {
  wait(kNoDeadline, deadline);
}

void RealIdler::wait(std::uint64_t tick, std::optional<Instant> instant) {
  set_.clear();
  for (WaitSource* source : sources_) source->prepareWait(set_);
  std::optional<std::chrono::nanoseconds> left = timeLeft(tick, instant);
  if (!left && set_.descriptors().empty() && sigisemptyset(&set_.signals())) left = endlessWait();
  timespec timeout{};
  if (left) {
    timeout.tv_sec = static_cast<time_t>(left->count() / 1'000'000'000);
    timeout.tv_nsec = static_cast<long>(left->count() % 1'000'000'000);
  }
  sigset_t waitMask = outsideMask_;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&set_.signals(), signal) == 1) sigdelset(&waitMask, signal);
  }
  std::vector<pollfd>& fds = set_.descriptors();
  int ready = ::ppoll(fds.data(), fds.size(), left ? &timeout : nullptr, &waitMask);
  set_.setInterrupted(ready < 0 && errno == EINTR);
  for (WaitSource* source : sources_) source->afterWait(set_);
}

}  // namespace platform
