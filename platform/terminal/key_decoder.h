// The keys a terminal sends, as the BIOS key codes the door reads.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace platform {

// Turns what a terminal sends for keys into BIOS key codes: Enter, Esc and
// Backspace (8 and 127) by their codes, F1, F2 and F10 from the escape
// sequences of xterm, rxvt, the Linux console, screen and tmux, any other
// complete escape sequence dropped, and an Esc that no sequence follows
// within kEscapeWait delivered as the Esc key.
class KeyDecoder {
 public:
  using Time = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kEscapeWait{25};

  // One typed character (a code page 437 byte); the keys it completes.
  std::vector<std::uint16_t> feed(std::uint8_t ch, Time now);
  // The keys of a sequence that waited in vain until now.
  std::vector<std::uint16_t> expire(Time now);
  // The keys of a pending sequence, at once.
  std::vector<std::uint16_t> flush();
  // When a pending sequence is given up; none while nothing is pending.
  std::optional<Time> expiresAt() const;

 private:
  std::vector<std::uint16_t> settle();
  std::vector<std::uint16_t> giveUp();

  std::string pending_;
  Time lastInput_{};
};

// The key a lone character stands for.
std::uint16_t keyOfChar(std::uint8_t ch);

}  // namespace platform
