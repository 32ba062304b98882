// The local keyboard: the BIOS key queue (each key a 16-bit code, scan code
// in the high byte, character in the low byte) and, apart from it, the
// sysop's three hot keys, trapped before they reach the queue. Headless
// (no terminal) nobody sits at it: no key will ever come.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace platform {

enum class HotKey { F1, F2, F10 };

namespace keys {
constexpr std::uint16_t kEnter = 0x1C0D;
constexpr std::uint16_t kEscape = 0x011B;
constexpr std::uint16_t kBackspace = 0x0E08;
constexpr std::uint16_t kF1 = 0x3B00;
constexpr std::uint16_t kF2 = 0x3C00;
constexpr std::uint16_t kF10 = 0x4400;
// A key that types the character ch.
constexpr std::uint16_t ofChar(std::uint8_t ch) {
  return ch;
}
}  // namespace keys

class Keyboard {
 public:
  // With trapping on, F1, F2 and F10 go to the hot-key queue.
  void setTrapHotKeys(bool trap) { trapHotKeys_ = trap; }
  // Whether a sysop's keyboard feeds the queue.
  void setAttached(bool attached) { attached_ = attached; }
  bool attached() const { return attached_; }
  void press(std::uint16_t key);
  void pressChar(std::uint8_t ch) { press(keys::ofChar(ch)); }
  // Several characters, one key each.
  void type(const char* text);

  bool keyWaiting() const { return !queue_.empty(); }
  std::uint16_t peekKey() const { return queue_.empty() ? 0 : queue_.front(); }
  std::uint16_t takeKey();
  std::optional<HotKey> takeHotKey();
  bool hotKeyWaiting() const { return !hotKeys_.empty(); }

 private:
  std::deque<std::uint16_t> queue_;
  std::deque<HotKey> hotKeys_;
  bool trapHotKeys_ = true;
  bool attached_ = true;
};

}  // namespace platform
