/*
 * Drives the hot keys with a simulated keyboard: handlers are bound, the keys armed, and presses
 * taken by betweenSteps, with the handlers writing to a trace string that shows their order.
 */
#include "door/hot_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::HotKey;
using platform::keys::kF1;
using platform::keys::kF2;

class HotKeysTest : public ::testing::Test {
 protected:
  platform::Keyboard keyboard;
  door::HotKeys hotKeys{keyboard};
  std::string trace;
};

TEST_F(HotKeysTest, PressesBeforeArmingAreDropped) {
  hotKeys.bind(HotKey::F1, [this] { trace += "chat;"; });
  keyboard.press(kF1);
  hotKeys.betweenSteps();
  hotKeys.arm();
  hotKeys.betweenSteps();
  EXPECT_EQ(trace, "");
  keyboard.press(kF1);
  hotKeys.betweenSteps();
  EXPECT_EQ(trace, "chat;");
}

TEST_F(HotKeysTest, OwnKeyWaitsOtherKeyNests) {
  int chats = 0;
  hotKeys.bind(HotKey::F1, [&] {
    trace += "chat{";
    // Only the first chat presses keys; otherwise each repeated F1 would start another chat
    // without end.
    if (++chats == 1) {
      keyboard.press(kF1);
      keyboard.press(kF2);
      hotKeys.betweenSteps();  // the handler's own polling loop
    }
    trace += "}";
  });
  hotKeys.bind(HotKey::F2, [this] { trace += "shell;"; });
  hotKeys.arm();
  keyboard.press(kF1);
  hotKeys.betweenSteps();
  EXPECT_EQ(trace, "chat{shell;}chat{}");
}

}  // namespace
