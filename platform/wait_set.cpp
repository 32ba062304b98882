/*
 * Gathers descriptors, the earliest wake-up time and tick for one wait, then looks up what was
 * reported for a descriptor.
 */
#include "platform/wait_set.h"

#include <algorithm>

namespace platform {

void WaitSet::clear() {
  fds_.clear();
  earliest_.reset();
  earliestTick_ = kNoTick;
  sigemptyset(&signals_);
  interrupted_ = false;
}

void WaitSet::watch(int fd, short events) {
  // A negative descriptor or an empty event mask adds no entry, so happened() answers 0 for it.
  if (fd >= 0 && events != 0) fds_.push_back({fd, events, 0});
}

void WaitSet::watchStream(int fd, bool roomToRead, bool waitingToWrite) {
  watch(fd, static_cast<short>((roomToRead ? POLLIN : 0) | (waitingToWrite ? POLLOUT : 0)));
}

void WaitSet::wakeAt(Time at) {
  earliest_ = earliest_ ? std::min(*earliest_, at) : at;
}

void WaitSet::wakeAtTick(std::uint64_t tick) {
  earliestTick_ = std::min(earliestTick_, tick);
}

short WaitSet::happened(int fd) const {
  // With duplicates, the first entry answers.
  auto watched =
      std::find_if(fds_.begin(), fds_.end(), [fd](const pollfd& entry) { return entry.fd == fd; });
  return watched == fds_.end() ? 0 : watched->revents;
}

}  // namespace platform
