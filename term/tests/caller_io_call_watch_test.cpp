// The wait before a CR that follows caller text, on a clock finer than a
// tick: it ends the moment the modem's answer time at the port's rate has
// passed after the text crossed, not at the tick after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "term/tests/term_rig.h"

namespace {

using platform::Instant;

// The simulated world's ticks, and a moment inside the current tick that
// only the idler below moves: a machine's clock as the door sees it.
class FineClock : public platform::Clock {
 public:
  explicit FineClock(platform::VirtualClock& ticks) : ticks_(ticks) {}
  std::uint64_t ticks() const override { return ticks_.ticks(); }
  Instant instant() const override { return std::max(at_, startOfTick(ticks())); }
  platform::DateTime now() const override { return ticks_.now(); }
  void sleepTicks(std::uint32_t count) override { ticks_.advance(count); }
  std::chrono::nanoseconds untilTick(std::uint64_t tick) const override {
    return ticks_.untilTick(tick);
  }
  void moveTo(Instant at) { at_ = std::max(at_, at); }

 private:
  platform::VirtualClock& ticks_;
  Instant at_{0};
};

// Waits as the world does, up to the start of the tick a deadline falls
// in; a deadline inside the current tick is reached without the world's
// clock moving. Keeps every such deadline.
class FineIdler : public platform::Idler {
 public:
  FineIdler(platform::Idler& world, FineClock& clock) : world_(world), clock_(clock) {}
  void idleUntil(std::uint64_t deadline) override { world_.idleUntil(deadline); }
  void idleUntilInstant(Instant deadline) override {
    deadlines.push_back(deadline);
    if (deadline < platform::Clock::startOfTick(clock_.ticks() + 1)) {
      clock_.moveTo(deadline);
    } else {
      world_.idleUntil(platform::Clock::firstTickFrom(deadline) - 1);
    }
  }
  std::vector<Instant> deadlines;

 private:
  platform::Idler& world_;
  FineClock& clock_;
};

struct FineRig : term_rig::TermRig {
  FineClock clock{world.clock};
  FineIdler idler{world.platform().idler, clock};
  platform::Platform fine{clock,
                          world.platform().screen,
                          world.platform().keyboard,
                          world.platform().fossil,
                          world.platform().files,
                          world.platform().environment,
                          world.platform().shell,
                          idler};
  term::CallerIo fineIo{fine, config, caller, port, log, hook};
};

// The modem's "\r\nNO CARRIER\r\n" crosses to the port at the port's rate,
// whatever the caller's (2400 here); the margin is 40 ms. The CR goes in
// the tick the wait ends in, once it has passed, where a wait to the next
// tick would have held it longer; a port slower than the caller's rate
// waits the longer time its own rate takes.
TEST(CallWatch, TheCrAfterCallerTextGoesTheMomentTheAnswerTimeEnds) {
  for (std::uint32_t portRate : {2400u, 19200u, 115200u, 300u}) {
    SCOPED_TRACE(portRate);
    FineRig rig;
    rig.world.modem.setRate(portRate);
    rig.fineIo.printBoth("<1> ", term::FromCaller{"ATDT5551234"});
    rig.port.waitOutputDrained();
    const Instant crossed = rig.clock.instant();
    const std::size_t from = rig.mark();
    rig.fineIo.printBoth("\r\n");

    const Instant answer =
        std::chrono::ceil<Instant>(std::chrono::duration<double>(14 * 10.0 / portRate + 0.04));
    ASSERT_FALSE(rig.idler.deadlines.empty());
    EXPECT_EQ(rig.idler.deadlines.front(), crossed + answer);
    std::uint64_t crAt = 0;
    for (const sim::FossilRequest& request : rig.since(from)) {
      if (request.ax == (0x0B00 | '\r') && request.answer != 0) crAt = request.tick;
    }
    EXPECT_EQ(crAt, platform::Clock::firstTickFrom(crossed + answer) - 1);
    EXPECT_EQ(rig.delivered(), "<1> ATDT5551234\r\n");
  }
}

}  // namespace
