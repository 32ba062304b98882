// What idling waits on, gathered afresh before each wait from everything
// that can bring news (the serial lines, the terminal): descriptors with
// the events that mean news, the times at which a source changes by itself
// (in real time, or in ticks of the platform clock), and the signals that
// may end the wait. After the wait it tells each source what happened.
#pragma once

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace platform {

class WaitSet {
 public:
  using Time = std::chrono::steady_clock::time_point;
  static constexpr std::uint64_t kNoTick = std::numeric_limits<std::uint64_t>::max();

  WaitSet() { sigemptyset(&signals_); }

  // Empties the set; the storage stays, so gathering allocates nothing.
  void clear();
  void watch(int fd, short events);
  // A byte stream: news is something to read, while the reader has room
  // for it, and room to write what waits to be written.
  void watchStream(int fd, bool roomToRead, bool waitingToWrite);
  // A time already passed wakes at once.
  void wakeAt(Time at);
  void wakeAtTick(std::uint64_t tick);
  // A signal that is blocked outside the wait and may end it.
  void allowSignal(int signal) { sigaddset(&signals_, signal); }

  // For the idler: the wait itself.
  std::vector<pollfd>& descriptors() { return fds_; }
  const std::optional<Time>& earliest() const { return earliest_; }
  std::uint64_t earliestTick() const { return earliestTick_; }
  const sigset_t& signals() const { return signals_; }
  void setInterrupted(bool interrupted) { interrupted_ = interrupted; }

  // After the wait: whether fd had news (what poll told of it), whether a
  // signal ended the wait.
  bool ready(int fd) const { return happened(fd) != 0; }
  short happened(int fd) const;
  bool interrupted() const { return interrupted_; }

 private:
  std::vector<pollfd> fds_;
  std::optional<Time> earliest_;
  std::uint64_t earliestTick_ = kNoTick;
  sigset_t signals_;
  bool interrupted_ = false;
};

// Something idling waits on.
class WaitSource {
 public:
  virtual ~WaitSource() = default;
  // Before the wait: does what must not wait (sends what was collected,
  // draws what changed) and adds what it waits on.
  virtual void prepareWait(WaitSet& set) = 0;
  // After the wait: takes in what came.
  virtual void afterWait(const WaitSet& set) = 0;
};

}  // namespace platform
