// The simulated modem behaves as a real one set the same way: commands
// found at any AT in command mode, the escapes, NO CARRIER before the
// carrier change, incoming calls, and bytes that cross at the line rate.
#include "sim/sim_modem.h"

#include <gtest/gtest.h>

#include "sim/world.h"

namespace {

// The clock moves a tick at a time, as idling moves it.

void send(sim::World& world, const std::string& text) {
  for (char ch : text) world.modem.offer(static_cast<std::uint8_t>(ch));
}

TEST(SimModem, ACommandStartsAtAnyAtOfCommandMode) {
  sim::World world;
  world.modem.setOnline(false);
  send(world, "<1> ATDT5550199\r\nAbort vALIDATion procEDURE\r\n");
  world.clock.advance(18);
  EXPECT_EQ(world.modem.commands(), (std::vector<std::string>{"ATDT5550199", "ATion procEDURE"}));
}

TEST(SimModem, TheGuardTimeEscapeWantsSilenceAroundIt) {
  const struct {
    std::uint64_t before, after;  // ticks of silence
    bool escaped;
  } cases[] = {{20, 20, true}, {5, 20, false}, {20, 5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + "/" + std::to_string(c.after));
    sim::World world;
    send(world, "x");
    world.clock.advance(c.before);
    send(world, "+++");
    world.clock.advance(c.after);
    send(world, "ATH0\r");
    world.clock.advance(20);
    EXPECT_EQ(world.modem.carrier(), !c.escaped);
  }
}

TEST(SimModem, TiesTakesTheCommandAfterThePluses) {
  sim::World world;
  world.modem.setProfile({2, true, sim::Escape::Ties, 0});
  send(world, "Hello +++ATH0\r");
  world.clock.advance(2);
  EXPECT_FALSE(world.modem.carrier());
  EXPECT_EQ(world.modem.transcript(), "Hello +++AT");
}

// The far side hangs up: the modem gives the call up after S10 (1.4 s,
// 26 ticks), NO CARRIER first, carrier detect after the lead. What the
// door sent meanwhile reached nobody; in numeric results it says 3.
TEST(SimModem, NoCarrierArrivesAfterS10AndBeforeTheCarrierChange) {
  for (bool verbose : {true, false}) {
    sim::World world;
    sim::ModemProfile profile;
    profile.verbose = verbose;
    world.modem.setProfile(profile);
    world.modem.setResultLead(2);
    world.modem.dropCarrier();
    send(world, "ATH1\r");
    world.clock.advance(25);
    EXPECT_FALSE(world.modem.peek());
    EXPECT_TRUE(world.modem.carrier());
    world.clock.advance(1);
    EXPECT_EQ(world.modem.peek(), verbose ? '\r' : '3');
    EXPECT_TRUE(world.modem.carrier());
    world.clock.advance(2);
    EXPECT_FALSE(world.modem.carrier());
    EXPECT_EQ(world.modem.commands(), std::vector<std::string>{});
    EXPECT_EQ(world.modem.transcript(), "");
  }
}

// What was in flight when the far side hung up reaches command mode, and
// is told from the door's own commands.
TEST(SimModem, TheLineInFlightAtAHangUpIsAStrayCommand) {
  sim::World world;
  sim::ModemProfile givesUpAtOnce;
  givesUpAtOnce.carrierLossDelay = 0;
  world.modem.setProfile(givesUpAtOnce);
  send(world, "Hello ATDTabc\r");
  world.modem.dropCarrier();
  send(world, "ATZ\r");
  world.clock.advance(2);
  EXPECT_EQ(world.modem.commands(), (std::vector<std::string>{"ATDTabc", "ATZ"}));
  EXPECT_EQ(world.modem.strayCommands(), std::vector<std::string>{"ATDTabc"});
}

TEST(SimModem, AnIncomingCallRingsOnHookWithDtrUp) {
  const struct {
    int autoAnswer;
    bool dtrUp;
    bool ring, answered;
  } cases[] = {{1, true, true, true}, {0, true, true, false}, {1, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.autoAnswer);
    sim::World world;
    world.modem.setOnline(false);
    world.modem.setProfile({2, true, sim::Escape::GuardTime, c.autoAnswer});
    world.modem.setDtr(c.dtrUp);
    world.modem.callIn(1);
    for (int tick = 0; tick < 20; ++tick) world.clock.advance(1);
    EXPECT_EQ(world.modem.ringsReported(), c.ring ? 1 : 0);
    EXPECT_EQ(world.modem.carrier(), c.answered);
  }
}

// 2400 bits/s carry 240 bytes a second, about 13 a tick.
TEST(SimModem, BytesCrossAtTheLineRate) {
  sim::World world;
  send(world, std::string(26, 'x'));
  world.clock.advance(1);
  EXPECT_EQ(world.modem.transcript().size(), 13u);
  EXPECT_FALSE(world.modem.transmitterEmpty());
  world.clock.advance(1);
  EXPECT_EQ(world.modem.transcript().size(), 26u);
  EXPECT_TRUE(world.modem.transmitterEmpty());
}

}  // namespace
