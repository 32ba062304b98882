#include "platform/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace platform {
namespace {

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

DateTime RealClock::now() const {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return fromTm(tm);
}

void RealClock::sleepTicks(std::uint32_t count) {
  if (count == 0) return;
  if (beforeSleep_) beforeSleep_();
  std::uint64_t target = ticks() + count;
  while (ticks() < target) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

VirtualClock::VirtualClock(DateTime start) : startDate_(start) {
  // Rounded up: the first tick at or after the start time, so that now()
  // reads the start second and not the one before it.
  ticks_ = static_cast<std::uint64_t>(
      std::ceil((start.hour * 3600.0 + start.minute * 60.0 + start.second) * kTicksPerSecond));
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
  tm.tm_sec = static_cast<int>(ticks_ / kTicksPerSecond);
  tm.tm_isdst = -1;
  std::time_t t = timegm(&tm);  // normalises days and months
  std::tm out{};
  gmtime_r(&t, &out);
  return fromTm(out);
}

}  // namespace platform
