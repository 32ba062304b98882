// Idling in the simulated world: the virtual clock moves on to the first
// tick at which anything can happen (a byte, a carrier change, a key, the
// deadline) and no further, so a wait of minutes takes a handful of passes.
#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "sim/world.h"
#include "term/tests/term_rig.h"

namespace {

using term_rig::exitLevelOf;

struct IdleCase {
  const char* name;
  std::function<void(sim::World&)> arrange;
  std::uint64_t returnsAfter;  // ticks
  std::function<bool(sim::World&)> news;
};

TEST(WorldIdle, ReturnsOnTheFirstNewsOrAtTheDeadline) {
  const IdleCase cases[] = {
      {"a byte from the caller", [](sim::World& w) { w.modem.sendLater("x", 7); }, 7,
       [](sim::World& w) { return w.modem.peek() == 'x'; }},
      {"a carrier change",
       [](sim::World& w) {
         sim::ModemProfile givesUpAtOnce;
         givesUpAtOnce.carrierLossDelay = 0;
         w.modem.setProfile(givesUpAtOnce);
         w.modem.dropCarrierAfter(5);
       },
       5, [](sim::World& w) { return !w.modem.carrier(); }},
      {"a key of the sysop",
       [](sim::World& w) {
         w.setSysopScript({{"", {'k'}}});
       },
       1, [](sim::World& w) { return w.keyboard.keyWaiting(); }},
      {"nothing before the deadline", [](sim::World&) {}, 40, [](sim::World&) { return true; }},
  };
  for (const IdleCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim::World world;
    world.modem.setOnline(true);
    c.arrange(world);
    const std::uint64_t start = world.clock.ticks();
    world.platform().idler.idleUntil(start + 40);
    EXPECT_EQ(world.clock.ticks() - start, c.returnsAfter);
    EXPECT_TRUE(c.news(world));
  }
}

// The caller's answer has five seconds: the wait for it takes a few
// passes, not one a tick.
TEST(WorldIdle, AWaitWithAFarDeadlineTakesAHandfulOfPasses) {
  term_rig::TermRig rig;
  rig.config.userTimeout = 5;
  int passes = 0;
  rig.hook.onStep = [&] { ++passes; };
  EXPECT_EQ(exitLevelOf([&] { rig.io.readLine(); }), 8);
  EXPECT_LE(passes, 4);
}

}  // namespace
