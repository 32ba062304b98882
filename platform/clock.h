// The PC's time of day: 18.2 ticks a second counted from midnight, and the
// date and time for the log. Waits and elapsed times use a tick count that
// never wraps, so a wait that crosses midnight ends when it should.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

// Ticks in one day of the PC clock (about 18.2065 a second).
constexpr std::uint32_t kTicksPerDay = 0x1800B0;
constexpr double kTicksPerSecond = kTicksPerDay / 86400.0;

// A moment finer than a tick, counted from the midnight the ticks count
// from: for a wait shorter than a tick's rounding can bear.
using Instant = std::chrono::nanoseconds;

struct DateTime {
  int year = 1980;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;   // 0 to 23
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Ticks since the midnight before the run started; grows across midnight.
  virtual std::uint64_t ticks() const = 0;
  // The local date and time of day.
  virtual DateTime now() const = 0;
  // A fixed wait: gives the processor back for that many ticks.
  virtual void sleepTicks(std::uint32_t count) = 0;
  // The real time left until the clock reaches tick (zero once it has).
  virtual std::chrono::nanoseconds untilTick(std::uint64_t tick) const = 0;

  // Now, finer than a tick where the clock can tell; a clock that counts
  // only ticks says the start of the tick it is at.
  virtual Instant instant() const { return startOfTick(ticks()); }

  // The moment a tick begins, and the first tick that begins at or after
  // a moment: a clock that counts only ticks reaches the moment there.
  static Instant startOfTick(std::uint64_t tick);
  static std::uint64_t firstTickFrom(Instant at);

  std::uint32_t ticksSinceMidnight() const { return ticks() % kTicksPerDay; }
  // Seconds since the run's anchor midnight, at tick resolution.
  double seconds() const { return ticks() / kTicksPerSecond; }
};

// A tick count for a number of ticks that may be out of range: none below
// zero, and a count too large for a wait is no deadline at all.
std::uint64_t tickCount(double ticks);

// The machine's clock: ticks from the monotonic clock, anchored to local
// midnight when the clock is made, so a change of the wall clock never
// stretches or cuts a wait.
class RealClock : public Clock {
 public:
  // Waits until the clock reaches a tick.
  using Sleeper = std::function<void(std::uint64_t tick)>;

  RealClock();
  std::uint64_t ticks() const override;
  Instant instant() const override;
  DateTime now() const override;
  // Through the sleeper where one is set (the machine's idler, which keeps
  // the terminal and the lines served meanwhile).
  void sleepTicks(std::uint32_t count) override;
  std::chrono::nanoseconds untilTick(std::uint64_t tick) const override;
  void setSleeper(Sleeper sleeper) { sleeper_ = std::move(sleeper); }

 private:
  double anchorTicks_;
  std::int64_t anchorNanos_;
  Sleeper sleeper_;
};

// A clock for tests: it stands still until the door waits or idles.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(DateTime start = {2026, 12, 20, 12, 0, 0});
  std::uint64_t ticks() const override { return ticks_; }
  DateTime now() const override;
  void sleepTicks(std::uint32_t count) override { advance(count); }
  // What the ticks would take in real time: the clock itself moves only
  // when it is advanced.
  std::chrono::nanoseconds untilTick(std::uint64_t tick) const override;
  void advance(std::uint64_t count);
  // Called after every advance (the simulated world reacts to time).
  void setOnAdvance(std::function<void()> hook) { onAdvance_ = std::move(hook); }

 private:
  DateTime startDate_;
  std::uint64_t ticks_;
  std::function<void()> onAdvance_;
};

}  // namespace platform
