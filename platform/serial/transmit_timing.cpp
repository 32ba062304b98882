/*
 * Keeps one estimated finish time, which new or still-queued bytes only push later, and converts
 * what remains into bytes.
 */
#include "platform/serial/transmit_timing.h"

#include <algorithm>

namespace platform {

namespace {

constexpr std::int64_t kBitsPerByte = 10;

}  // namespace

void TransmitTiming::setRate(std::uint32_t bitsPerSecond) {
  if (bitsPerSecond != 0) rate_ = bitsPerSecond;
}

std::chrono::nanoseconds TransmitTiming::byteTime() const {
  return std::chrono::nanoseconds(kBitsPerByte * 1'000'000'000 / rate_);
}

void TransmitTiming::handed(std::size_t count, Time now) {
  doneAt_ = std::max(doneAt_, now) + byteTime() * static_cast<std::int64_t>(count);
}

void TransmitTiming::stillQueued(std::size_t count, Time now) {
  // A maximum, not a sum: these bytes were counted when handed over, so repeated polls must not
  // add them again.
  doneAt_ = std::max(doneAt_, now + byteTime() * static_cast<std::int64_t>(count));
}

std::size_t TransmitTiming::left(Time now) const {
  if (done(now)) return 0;
  auto remaining = doneAt_ - now;
  // Rounds up: at 9600, byteTime() is 1041666 ns, and 1 ns left still gives 1.
  return static_cast<std::size_t>((remaining + byteTime() - std::chrono::nanoseconds(1)) /
                                  byteTime());
}

}  // namespace platform
