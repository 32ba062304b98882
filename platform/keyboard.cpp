/*
 * Sorts each pressed key into one of two first-in, first-out queues, which are emptied
 * independently.
 */
#include "platform/keyboard.h"

namespace platform {

void Keyboard::press(std::uint16_t key) {
  // With trapping off, F1 joins the ordinary queue as 0x3B00.
  if (trapHotKeys_) {
    switch (key) {
      case keys::kF1:
        hotKeys_.push_back(HotKey::F1);
        return;
      case keys::kF2:
        hotKeys_.push_back(HotKey::F2);
        return;
      case keys::kF10:
        hotKeys_.push_back(HotKey::F10);
        return;
      default:
        break;
    }
  }
  queue_.push_back(key);
}

void Keyboard::type(const char* text) {
  for (; *text; ++text) pressChar(static_cast<std::uint8_t>(*text));
}

std::uint16_t Keyboard::takeKey() {
  // An empty queue answers 0 without waiting; keyWaiting tells beforehand whether a key is there.
  if (queue_.empty()) return 0;
  std::uint16_t key = queue_.front();
  queue_.pop_front();
  return key;
}

std::optional<HotKey> Keyboard::takeHotKey() {
  if (hotKeys_.empty()) return std::nullopt;
  HotKey key = hotKeys_.front();
  hotKeys_.pop_front();
  return key;
}

}  // namespace platform
