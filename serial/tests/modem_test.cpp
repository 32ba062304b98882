// The modem: what a burst of its answer means, how one dial is followed
// to its end, and the pacing of the reset and initialisation strings.
#include "serial/modem.h"

#include <gtest/gtest.h>

#include <utility>

#include "serial/tests/port_rig.h"

namespace {

using port_rig::trace;
using serial::DialResult;

// The modem keeps references to the base's config, port and hook, so a test may change the config
// after the rig is built. The callback captures this, so a rig must stay where it was built.
struct ModemRig : port_rig::PortRig {
  using PortRig::PortRig;
  std::vector<std::string> shown;
  // The burst is a view of a string local to the dial wait, so the callback stores a copy.
  serial::Modem modem{config, port, world.platform(), hook,
                      [this](std::string_view burst) { shown.emplace_back(burst); }};
};

// The flags are independent: "VOICE BUSY" sets both, and the precedence of voice comes from the
// order of tests in awaitDialResult. VOICE without a bad-number file sets nothing, and a cut-off
// "BU" is not taken for BUSY.
TEST(ClassifyBurst, FindsThePhrasesInAnyCase) {
  const struct {
    const char* burst;
    bool badNumberConfigured;
    bool voice, noDialTone, busy;
  } cases[] = {
      {"\r\nbusy\r\n", false, false, false, true},
      {"\r\nVOICE\r\n", true, true, false, false},
      {"\r\nVOICE\r\n", false, false, false, false},
      {"voice", true, true, false, false},
      {"VOICE BUSY", true, true, false, true},
      {"\r\nNO DIAL TONE\r\n", true, false, true, false},
      {"\r\nNO CARRIER\r\n", true, false, false, false},
      {"BU", true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.burst);
    const serial::BurstClass meaning = serial::classifyBurst(c.burst, c.badNumberConfigured);
    EXPECT_EQ(meaning.voice, c.voice);
    EXPECT_EQ(meaning.noDialTone, c.noDialTone);
    EXPECT_EQ(meaning.busy, c.busy);
  }
}

struct DialCase {
  const char* name;
  // Characters belong to one burst while the next is there one tick after the last was read. "B",
  // "U", "S", "Y" at ticks 5 to 8 are joined, while "BU" at 5 and "SY" at 10 leave a gap that ends
  // the first burst.
  std::vector<std::pair<std::string, std::uint64_t>> answers;  // text, ticks after the dial
  bool carrier;
  bool badNumberConfigured;
  float modemTimeout;
  DialResult result;
  // A 30 second timeout gives 546 whole ticks and ends at the next one, 547; a timeout of 0 ends
  // at tick 1. Connected takes 36 ticks, the two-second pause after carrier is seen.
  std::uint64_t minTicks, maxTicks;  // from the start of the wait to its end
  std::vector<std::string> shown;
  // How far attemptCount is lowered: NO DIAL TONE takes one off and the wait goes on to its
  // timeout.
  int attemptsLost;
  // Noon keeps a case clear of midnight; the last case starts ten seconds before it, so that its
  // 30 second wait crosses into the next day.
  platform::DateTime start = port_rig::kNoon;
};

// Timeouts of 5 s end at the first tick past 91.03.
// clang-format off
const DialCase kDialCases[] = {
    {"lower-case busy ends at once", {{"\r\nbusy\r\n", 5}}, false, false, 30,
     DialResult::Failed, 5, 20, {"\r\nBUSY\r\n"}, 0},
    {"characters a tick apart are one burst", {{"B", 5}, {"U", 6}, {"S", 7}, {"Y", 8}}, false,
     false, 30, DialResult::Failed, 5, 20, {"BUSY"}, 0},
    {"BU and SY apart are two bursts", {{"BU", 5}, {"SY", 10}}, false, false, 5,
     DialResult::Failed, 92, 93, {"BU", "SY"}, 0},
    {"no carrier report waits for the timeout", {{"\r\nNO CARRIER\r\n", 5}}, false, false, 5,
     DialResult::Failed, 92, 93, {"\r\nNO CARRIER\r\n"}, 0},
    {"connect message without carrier", {{"\r\nCONNECT 2400\r\n", 5}}, false, false, 5,
     DialResult::Failed, 92, 93, {"\r\nCONNECT 2400\r\n"}, 0},
    {"carrier without a message connects after two seconds", {}, true, false, 30,
     DialResult::Connected, 36, 36, {}, 0},
    {"no dial tone lowers the count and waits on", {{"\r\nNO DIAL TONE\r\n", 5}}, false, false,
     5, DialResult::Failed, 92, 93, {"\r\nNO DIAL TONE\r\n"}, 1},
    {"voice is a lockout with a bad-number file", {{"\r\nVOICE\r\n", 5}}, false, true, 30,
     DialResult::Voice, 5, 20, {"\r\nVOICE\r\n"}, 0},
    {"voice is ignored without a bad-number file", {{"\r\nVOICE\r\n", 5}}, false, false, 5,
     DialResult::Failed, 92, 93, {"\r\nVOICE\r\n"}, 0},
    {"voice wins over busy", {{"VOICE BUSY", 5}}, false, true, 30,
     DialResult::Voice, 5, 20, {"VOICE BUSY"}, 0},
    {"timeout 0 ends after a tick", {}, false, false, 0,
     DialResult::Failed, 1, 1, {}, 0},
    {"a dial before midnight times out on time", {}, false, false, 30,
     DialResult::Failed, 547, 548, {}, 0, {2026, 12, 20, 23, 59, 50}},
};
// clang-format on

TEST(AwaitDialResult, FollowsOneAttemptToItsEnd) {
  for (const DialCase& c : kDialCases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case, since the modem keeps its answer tail and its RING note between
    // calls.
    ModemRig rig(c.start);
    rig.config.modemTimeout = c.modemTimeout;
    rig.config.badNumberConfigured = c.badNumberConfigured;
    rig.world.modem.setOnline(c.carrier);
    for (const auto& [text, delay] : c.answers) rig.world.modem.sendLater(text, delay);
    rig.hook.limitTo(5000);
    // Starting at 3 makes both a lowered and an untouched count visible.
    int attemptCount = 3;
    const std::uint64_t start = rig.now();

    EXPECT_EQ(rig.modem.awaitDialResult(attemptCount), c.result);
    EXPECT_GE(rig.now() - start, c.minTicks);
    EXPECT_LE(rig.now() - start, c.maxTicks);
    EXPECT_EQ(rig.shown, c.shown);
    EXPECT_EQ(attemptCount, 3 - c.attemptsLost);
  }
}

// Noise that keeps coming faster than a character a tick would hold one
// endless burst; the attempt must still end near its time limit.
TEST(AwaitDialResult, ALineThatNeverFallsSilentStillTimesOut) {
  ModemRig rig;
  rig.config.modemTimeout = 5;
  rig.world.modem.setOnline(false);
  // All 3000 characters are due at tick 5. Read at one a tick without a cap, they would hold the
  // wait for about 3000 ticks, far past the limit of 92.
  rig.world.modem.sendLater(std::string(3000, '~'), 5);
  rig.hook.limitTo(5000);
  int attemptCount = 3;
  const std::uint64_t start = rig.now();
  EXPECT_EQ(rig.modem.awaitDialResult(attemptCount), DialResult::Failed);
  // The noise starts at tick 5, a full burst takes 255 ticks to read, and one tick is spare. The
  // time limit passes during the burst and is noticed at the next turn of the loop.
  EXPECT_LE(rig.now() - start, 5u + 255u + 1u);
  // The limit is tested before more is read, so the noise still waiting does not become a second
  // burst.
  ASSERT_EQ(rig.shown.size(), 1u);
  EXPECT_EQ(rig.shown[0].size(), 255u);
}

TEST(AwaitDialResult, StartsWithAPurgedReceiveBuffer) {
  ModemRig rig;
  rig.config.modemTimeout = 1;
  rig.world.modem.setOnline(false);
  // This BUSY is waiting before the dial's wait starts, so it must not count as the dial's answer.
  rig.world.modem.sendLater("\r\nBUSY\r\n", 0);
  rig.world.clock.advance(1);
  int attemptCount = 1;
  EXPECT_EQ(rig.modem.awaitDialResult(attemptCount), DialResult::Failed);
  // The result is Failed for a BUSY and for a timeout alike, so the empty screen is what proves
  // that the old answer was discarded.
  EXPECT_TRUE(rig.shown.empty());
}

struct InitCase {
  const char* modemReset;
  const char* slowModem;
  const char* modemInit;
  const char* trace;  // relative to the start
};

// An empty reset string still costs the one-second pause and a read of the answers; "NOATZ" skips
// both. Any slowModem other than "OFF" selects the paced way, so "" and "ON" give the same trace.
TEST(ResetAndInitModem, SendsAndPausesAsConfigured) {
  // 0C00 is the peek that finds nothing and 0A00 the purge after it, a pair for each reading of
  // the answers. In the paced cases the last character also gets its three ticks: "\r" goes out at
  // 6 and the reading follows at 9.
  const InitCase cases[] = {
      {"NOATZ", "OFF", "ATE0\r", "T@0:ATE0\r 0C00@18 0A00@18"},
      {"ATZ\r", "OFF", "ATE0\r", "T@0:ATZ\r 0C00@18 0A00@18 T@18:ATE0\r 0C00@36 0A00@36"},
      {"", "OFF", "ATE0\r", "0C00@18 0A00@18 T@18:ATE0\r 0C00@36 0A00@36"},
      {"NOATZ", "", "AT\r", "T@0:A T@3:T T@6:\r 0C00@9 0A00@9"},
      {"NOATZ", "ON", "AT\r", "T@0:A T@3:T T@6:\r 0C00@9 0A00@9"},
      {"ATZ\r", "", "AT\r", "T@0:ATZ\r 0C00@18 0A00@18 T@18:A T@21:T T@24:\r 0C00@27 0A00@27"},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(std::string(c.modemReset) + "/" + c.slowModem);
    ModemRig rig;
    rig.world.modem.setOnline(false);
    rig.world.modem.stopReading();  // the trace shows the sending, not the answers
    rig.config.modemReset = c.modemReset;
    rig.config.slowModem = c.slowModem;
    rig.config.modemInit = c.modemInit;
    const std::uint64_t start = rig.now();
    const std::size_t from = rig.mark();
    rig.modem.resetAndInitModem();
    EXPECT_EQ(trace(rig.since(from), start), c.trace);
    // The closing purge is the last thing done, with no pause after it.
    EXPECT_EQ(rig.since(from).back().tick, rig.now());
  }
}

// slowModem is left at its default, so this also relies on the default not being "OFF". The 20
// characters include the closing "\r" and take 3 ticks each, 60 in all.
TEST(ResetAndInitModem, PacedInitTakesThreeTicksACharacter) {
  ModemRig rig;
  rig.world.modem.setOnline(false);
  rig.config.modemReset = "NOATZ";
  rig.config.modemInit = "ATS0=0E0V1X4&C1&D2M\r";
  ASSERT_EQ(rig.config.modemInit.size(), 20u);
  const std::uint64_t start = rig.now();
  rig.modem.resetAndInitModem();
  EXPECT_EQ(rig.now() - start, 60u);
  // Pacing must not split the command: the modem sees one line, without its "\r".
  EXPECT_EQ(rig.world.modem.commands(), std::vector<std::string>{"ATS0=0E0V1X4&C1&D2M"});
}

// The start of the text counts as a line start, but its end is no line end: "\r\nRING" may yet
// grow into RINGING, so it has to wait for the next character.
TEST(HoldsRing, FindsOnlyARingResultLine) {
  const struct {
    const char* answers;
    bool ring;
  } cases[] = {
      {"\r\nRING\r\n", true}, {"\r\nOK\r\n\r\nRING\r\n", true},
      {"RING\r", true},       {"\r\nRINGING\r\n", false},
      {"\r\nRING", false},    {"BRING\r\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(serial::holdsRing(c.answers), c.ring) << c.answers;
  }
}

// The hang-up as the modem is set: a modem that obeys DTR needs no more;
// one that ignores it gets the escape and ATH0 (which a modem without the
// escape takes as data); one whose carrier detect cannot fall, or whose
// escape is off, leaves carrier on.
TEST(ConfirmedHangUp, EndsWithCarrierDetectOffOrSaysItStayedOn) {
  using sim::Escape;
  // The first profile value is the &D setting, and the second is false for &C0. With &D1 the DTR
  // drop alone brings the modem into command mode, so ATH0 works without an escape. With &C0 the
  // ATH0 is executed, yet carrier detect stays on and the result is StayedUp.
  const struct {
    const char* name;
    sim::ModemProfile profile;
    serial::HangUp result;
    bool ath0Executed;
  } cases[] = {
      {"&D2", {2, true, Escape::GuardTime, 0}, serial::HangUp::Down, false},
      {"&D0, guard time", {0, true, Escape::GuardTime, 0}, serial::HangUp::Down, true},
      {"&D0, TIES", {0, true, Escape::Ties, 0}, serial::HangUp::Down, true},
      {"&D1, no escape", {1, true, Escape::None, 0}, serial::HangUp::Down, true},
      {"&D0, no escape", {0, true, Escape::None, 0}, serial::HangUp::StayedUp, false},
      {"&C0", {2, false, Escape::GuardTime, 0}, serial::HangUp::StayedUp, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModemRig rig;
    rig.world.modem.setProfile(c.profile);
    rig.hook.limitTo(500);
    EXPECT_EQ(rig.modem.confirmedHangUp(), c.result);
    const std::vector<std::string>& commands = rig.world.modem.commands();
    // The end of the command is compared because "+++" may stand before ATH0 when the modem was
    // already reading commands.
    EXPECT_EQ(!commands.empty() && commands.back().ends_with("ATH0"), c.ath0Executed);
    // Ties the reported result to the carrier state of the modem itself.
    EXPECT_EQ(rig.world.modem.carrier(), c.result == serial::HangUp::StayedUp);
  }
}

TEST(ConfirmedHangUp, APortThatIsGoneIsSaidSo) {
  ModemRig rig;
  rig.world.modem.loseLine("gone");
  // The port is asked whether it is gone before carrier is looked at, so that a lost line is not
  // reported as a hang-up that worked.
  EXPECT_EQ(rig.modem.confirmedHangUp(), serial::HangUp::LineLost);
}

// A RING after the hang-up is heard; one from before it belongs to the
// call that ended. Waiting when the dial's wait starts, it fails the
// attempt; the ring reports of the dial itself do not.
TEST(RingWatch, ARingAfterTheHangUpIsAnIncomingCall) {
  ModemRig rig;
  rig.world.modem.setOnline(false);
  rig.world.modem.sendLater("\r\nRING\r\n", 0);
  // Delivers the RING before the hang-up, which then purges it while raising DTR.
  rig.world.clock.advance(1);
  rig.modem.confirmedHangUp();
  EXPECT_FALSE(rig.modem.ringHeard());
  rig.world.modem.callIn(0);
  rig.world.clock.advance(1);
  int attemptCount = 1;
  // The wait reads what is pending before its loop starts, so this RING is found there and not
  // shown as a burst.
  EXPECT_EQ(rig.modem.awaitDialResult(attemptCount), DialResult::IncomingCall);
}

TEST(AwaitDialResult, RingingGoesOnAndAGoneLineEndsAtOnce) {
  ModemRig rig;
  rig.config.modemTimeout = 5;
  rig.world.modem.setOnline(false);
  rig.world.modem.sendLater("\r\nRINGING\r\n", 5);
  rig.hook.limitTo(5000);
  int attemptCount = 1;
  const std::uint64_t start = rig.now();
  // RINGING is read as a burst that sets no flag, so the wait runs to its timeout at tick 92.
  EXPECT_EQ(rig.modem.awaitDialResult(attemptCount), DialResult::Failed);
  EXPECT_GE(rig.now() - start, 92u);
  EXPECT_EQ(rig.shown, std::vector<std::string>{"\r\nRINGING\r\n"});

  // The hook runs at the top of the loop, just before the test for a gone line, so the loss is
  // seen on the first turn and no tick passes.
  rig.hook.onStep = [&] { rig.world.modem.loseLine("gone"); };
  const std::uint64_t lost = rig.now();
  EXPECT_EQ(rig.modem.awaitDialResult(attemptCount), DialResult::LineLost);
  EXPECT_EQ(rig.now(), lost);
}

}  // namespace
