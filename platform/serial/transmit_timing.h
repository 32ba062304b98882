// When the bytes handed to a serial port have left it, reckoned from the
// line's rate where the port cannot tell: each byte takes ten bit times
// (eight data bits with a start and a stop bit), none leaves before it was
// handed over, and bytes a queue still holds leave after it lets them go.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace platform {

// What a port tells of its UART's shift register: nothing (it cannot, or
// has not since the last byte sent), still sending, or empty.
enum class ShiftRegister { untold, busy, empty };

class TransmitTiming {
 public:
  using Time = std::chrono::steady_clock::time_point;

  explicit TransmitTiming(std::uint32_t bitsPerSecond) { setRate(bitsPerSecond); }

  // A rate of 0 is no rate: the one before stays.
  void setRate(std::uint32_t bitsPerSecond);
  std::uint32_t rate() const { return rate_; }
  // The time one byte takes on the line.
  std::chrono::nanoseconds byteTime() const;

  // count bytes were handed to the port at now.
  void handed(std::size_t count, Time now);
  // A queue in front of the port still held count bytes at now.
  void stillQueued(std::size_t count, Time now);
  // Lets the port be taken as idle from now on (its output was thrown away).
  void forget(Time now) { doneAt_ = now; }

  // The time the last byte handed leaves the port.
  Time doneAt() const { return doneAt_; }
  bool done(Time now) const { return now >= doneAt_; }
  // The bytes still on their way out at now.
  std::size_t left(Time now) const;

 private:
  std::uint32_t rate_ = 0;
  Time doneAt_{};
};

}  // namespace platform
