#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <thread>

namespace platform {
namespace {

// A wait longer than this (some thirty years) is as good as no end.
constexpr double kLongestWaitNanos = 1e18;

// The clamp comes before the cast because a double beyond the 64-bit range has no defined
// conversion; a tick already past gives a negative wait, which becomes zero.
std::chrono::nanoseconds waitOf(double nanos) {
  return std::chrono::nanoseconds(
      static_cast<std::int64_t>(std::clamp(nanos, 0.0, kLongestWaitNanos)));
}

std::int64_t monotonicNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

DateTime fromTm(const std::tm& tm) {
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

RealClock::RealClock() {
  auto wall = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(wall);
  std::tm tm{};
  localtime_r(&t, &tm);
  // A tick lasts only about 55 ms, so the fraction counts: 1.5 seconds after midnight the anchor
  // is about 27.3 ticks.
  double fraction =
      std::chrono::duration<double>(wall - std::chrono::system_clock::from_time_t(t)).count();
  double secondsToday = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + fraction;
  anchorTicks_ = secondsToday * kTicksPerSecond;
  anchorNanos_ = monotonicNanos();
}

std::uint64_t RealClock::ticks() const {
  double elapsed = (monotonicNanos() - anchorNanos_) / 1e9;
  return static_cast<std::uint64_t>(anchorTicks_ + elapsed * kTicksPerSecond);
}

Instant RealClock::instant() const {
  return Instant(static_cast<std::int64_t>(anchorTicks_ / kTicksPerSecond * 1e9)) +
         Instant(monotonicNanos() - anchorNanos_);
}

DateTime RealClock::now() const {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return fromTm(tm);
}

void RealClock::sleepTicks(std::uint32_t count) {
  if (count == 0) return;
  // The wait ends on a tick boundary: one tick asked for at 100.9 ends at 101, a tenth of a tick
  // later.
  const std::uint64_t target = ticks() + count;
  if (sleeper_) {
    sleeper_(target);
    return;
  }
  while (ticks() < target) std::this_thread::sleep_for(untilTick(target));
}

// The first nanosecond at which the tick count reaches tick.
std::chrono::nanoseconds RealClock::untilTick(std::uint64_t tick) const {
  const double at = (tick - anchorTicks_) / kTicksPerSecond * 1e9 + anchorNanos_;
  return waitOf(std::ceil(at) - static_cast<double>(monotonicNanos()));
}

Instant Clock::startOfTick(std::uint64_t tick) {
  return Instant(static_cast<std::int64_t>(std::ceil(tick / kTicksPerSecond * 1e9)));
}

// Estimated, then set right by startOfTick itself, so that a clock that
// counts only ticks is at or past the moment once it reaches that tick.
std::uint64_t Clock::firstTickFrom(Instant at) {
  if (at <= Instant(0)) return 0;
  std::uint64_t tick = tickCount(std::ceil(at.count() / 1e9 * kTicksPerSecond));
  if (tick == std::numeric_limits<std::uint64_t>::max()) return tick;
  while (startOfTick(tick) < at) ++tick;
  while (tick > 0 && startOfTick(tick - 1) >= at) --tick;
  return tick;
}

std::uint64_t tickCount(double ticks) {
  // Written as a negation so that NaN gives 0 too.
  if (!(ticks > 0)) return 0;
  if (ticks >= 0x1p63) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(ticks);
}

// For 14:05:07 the 50707 seconds make 923196.06 ticks, stored as 923197; the tick before it would
// read back as 14:05:06.
VirtualClock::VirtualClock(DateTime start) : startDate_(start) {
  // Rounded up: the first tick at or after the start time, so that now()
  // reads the start second and not the one before it.
  ticks_ = static_cast<std::uint64_t>(
      std::ceil((start.hour * 3600.0 + start.minute * 60.0 + start.second) * kTicksPerSecond));
}

std::chrono::nanoseconds VirtualClock::untilTick(std::uint64_t tick) const {
  if (tick <= ticks_) return std::chrono::nanoseconds(0);
  return waitOf((tick - ticks_) / kTicksPerSecond * 1e9);
}

void VirtualClock::advance(std::uint64_t count) {
  ticks_ += count;
  if (onAdvance_) onAdvance_();
}

DateTime VirtualClock::now() const {
  std::tm tm{};
  tm.tm_year = startDate_.year - 1900;
  tm.tm_mon = startDate_.month - 1;
  tm.tm_mday = startDate_.day;
  tm.tm_hour = 0;
  tm.tm_min = 0;
  // All the seconds since the start date's midnight go in here and timegm carries them over: 90000
  // on 9 January gives 10 January, 01:00:00.
  tm.tm_sec = static_cast<int>(ticks_ / kTicksPerSecond);
  tm.tm_isdst = -1;
  std::time_t t = timegm(&tm);  // normalises days and months
  std::tm out{};
  gmtime_r(&t, &out);
  return fromTm(out);
}

}  // namespace platform
