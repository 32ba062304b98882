// The virtual clock: the time of day it starts at, and the date as its
// ticks run on past midnight.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <vector>

namespace platform {
namespace {

std::vector<int> fields(const DateTime& t) {
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

TEST(VirtualClock, ReadsTheTimeItStartedAt) {
  const DateTime starts[] = {{2026, 12, 20, 12, 0, 0},
                             {2026, 12, 20, 12, 0, 1},
                             {2026, 1, 1, 0, 0, 0},
                             {2026, 6, 15, 23, 59, 59},
                             {2026, 3, 4, 7, 33, 17}};
  for (const DateTime& start : starts) {
    VirtualClock clock(start);
    EXPECT_EQ(fields(clock.now()), fields(start));
    EXPECT_EQ(clock.ticksSinceMidnight(), clock.ticks());
  }
}

TEST(VirtualClock, DateMovesOnPastMidnight) {
  struct Case {
    DateTime start;
    std::uint64_t seconds;
    DateTime after;
  };
  const Case cases[] = {
      {{2026, 12, 31, 23, 59, 59}, 2, {2027, 1, 1, 0, 0, 1}},
      {{2028, 2, 28, 23, 0, 0}, 3600, {2028, 2, 29, 0, 0, 0}},
      {{2026, 5, 1, 12, 0, 0}, 3 * 86400, {2026, 5, 4, 12, 0, 0}},
  };
  for (const Case& c : cases) {
    VirtualClock clock(c.start);
    std::uint64_t before = clock.ticks();
    clock.advance(static_cast<std::uint64_t>(c.seconds * kTicksPerSecond) + 1);
    EXPECT_EQ(fields(clock.now()), fields(c.after));
    EXPECT_GT(clock.ticks(), before);  // the count itself never wraps
    EXPECT_LT(clock.ticksSinceMidnight(), kTicksPerDay);
  }
}

TEST(VirtualClock, TellsTheWorldAfterEveryAdvance) {
  VirtualClock clock;
  std::vector<std::uint64_t> seen;
  clock.setOnAdvance([&] { seen.push_back(clock.ticks()); });
  std::uint64_t start = clock.ticks();
  clock.sleepTicks(18);
  clock.advance(1);
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{start + 18, start + 19}));
}

// What idling waits: the time until a tick, none once it is reached, and a
// tick beyond all reason a long wait rather than a broken one.
TEST(Clocks, TellTheTimeUntilATick) {
  using std::chrono::nanoseconds;
  VirtualClock virtualClock;
  RealClock realClock;
  for (const Clock* clock :
       {static_cast<const Clock*>(&virtualClock), static_cast<const Clock*>(&realClock)}) {
    const std::uint64_t now = clock->ticks();
    EXPECT_EQ(clock->untilTick(now > 0 ? now - 1 : 0), nanoseconds(0));
    EXPECT_GT(clock->untilTick(now + 18), std::chrono::milliseconds(930));
    EXPECT_LE(clock->untilTick(now + 18), std::chrono::milliseconds(990));
    EXPECT_GT(clock->untilTick(std::numeric_limits<std::uint64_t>::max() - 1),
              std::chrono::hours(24 * 365 * 30));
  }
  EXPECT_EQ(tickCount(-3.5), 0u);
  EXPECT_EQ(tickCount(1e30), std::numeric_limits<std::uint64_t>::max());
}

// A moment finer than a tick: a clock that counts only ticks reaches it at
// the first tick that starts at or after it, never a tick early, and the
// machine's clock reads moments within a tick.
TEST(Clocks, AMomentIsReachedAtTheFirstTickFromIt) {
  using std::chrono::nanoseconds;
  VirtualClock virtualClock;
  const std::uint64_t now = virtualClock.ticks();
  EXPECT_EQ(virtualClock.instant(), Clock::startOfTick(now));
  for (std::uint64_t tick : {std::uint64_t{1}, std::uint64_t{18}, now, now + 1'000'003}) {
    const Instant start = Clock::startOfTick(tick);
    EXPECT_EQ(Clock::firstTickFrom(start), tick);
    EXPECT_EQ(Clock::firstTickFrom(start + nanoseconds(1)), tick + 1);
    EXPECT_EQ(Clock::firstTickFrom(start - nanoseconds(1)), tick);
    EXPECT_LT(Clock::startOfTick(tick - 1), start - nanoseconds(1));
  }
  EXPECT_EQ(Clock::firstTickFrom(nanoseconds(-5)), 0u);
  RealClock realClock;
  const Instant before = realClock.instant();
  while (realClock.instant() == before) {
  }
  EXPECT_LT(realClock.instant() - before, std::chrono::milliseconds(50));
  EXPECT_GE(realClock.instant(), Clock::startOfTick(realClock.ticks()) - nanoseconds(1000));
}

}  // namespace
}  // namespace platform
