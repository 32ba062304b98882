/*
 * Queues hot key presses and runs their handlers between steps; a press whose handler is running
 * or unbound stays queued.
 */
#include "door/hot_keys.h"

namespace door {

void HotKeys::bind(platform::HotKey key, Handler handler) {
  handlers_[slot(key)] = std::move(handler);
}

void HotKeys::arm() {
  while (keyboard_.takeHotKey()) {
  }
  armed_ = true;
}

void HotKeys::betweenSteps() {
  while (auto key = keyboard_.takeHotKey()) {
    if (armed_) pending_.push_back(*key);
  }
  for (std::size_t i = 0; i < pending_.size();) {
    const std::size_t which = slot(pending_[i]);
    if (running_[which] || !handlers_[which]) {
      ++i;
      continue;
    }
    // Removed and marked running before the call, since a handler that reaches betweenSteps itself
    // would otherwise start again on this press.
    pending_.erase(pending_.begin() + static_cast<long>(i));
    running_[which] = true;
    handlers_[which]();
    running_[which] = false;
    i = 0;  // the handler may have taken or added presses
  }
}

}  // namespace door
