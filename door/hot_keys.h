// The sysop's hot keys F1, F2 and F10: bound at start-up, honoured once
// armed, looked for between the door's steps and in every polling loop.
// A handler is not entered again by its own key while it runs (that press
// is taken once it has returned); another hot key may start inside it.
#pragma once

#include <array>
#include <deque>
#include <functional>

#include "platform/keyboard.h"
#include "util/step_hook.h"

namespace door {

class HotKeys : public util::StepHook {
 public:
  using Handler = std::function<void()>;

  explicit HotKeys(platform::Keyboard& keyboard) : keyboard_(keyboard) {}
  void bind(platform::HotKey key, Handler handler);
  // From now on presses run their handlers; presses before are dropped.
  void arm();
  void betweenSteps() override;

 private:
  static std::size_t slot(platform::HotKey key) { return static_cast<std::size_t>(key); }

  platform::Keyboard& keyboard_;
  std::array<Handler, 3> handlers_;
  std::array<bool, 3> running_{};
  std::deque<platform::HotKey> pending_;
  bool armed_ = false;
};

}  // namespace door
