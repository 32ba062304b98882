// The modem: what a burst of its answer means, how one dial is followed
// to its end, and the pacing of the reset and initialisation strings.
#include "modem/modem.h"

#include <gtest/gtest.h>

#include <utility>

#include "modem/tests/port_rig.h"

namespace {

using modem::DialResult;
using port_rig::trace;

struct ModemRig : port_rig::PortRig {
  using PortRig::PortRig;
  std::vector<std::string> shown;
  modem::Modem modem{config, port, world.platform(), hook,
                     [this](std::string_view burst) { shown.emplace_back(burst); }};
};

TEST(ClassifyBurst, FindsThePhrasesInAnyCaseAndTheCodesOfItsLines) {
  using modem::hayes::Result;
  const struct {
    const char* burst;
    std::vector<Result> lines;
    bool badNumberConfigured;
    bool voice, noDialTone, busy, ends;
  } cases[] = {
      {"\r\nbusy\r\n", {}, false, false, false, true, false},
      {"\r\nVOICE\r\n", {}, true, true, false, false, false},
      {"\r\nVOICE\r\n", {}, false, false, false, false, false},
      {"voice", {}, true, true, false, false, false},
      {"VOICE BUSY", {}, true, true, false, true, false},
      {"\r\nNO DIAL TONE\r\n", {}, true, false, true, false, false},
      {"\r\nNO DIALTONE\r\n", {}, true, false, true, false, false},
      {"\r\nNO CARRIER\r\n", {}, true, false, false, false, true},
      {"\r\nNO ANSWER\r\n", {}, true, false, false, false, true},
      {"\r\nERROR\r\n", {}, true, false, false, false, true},
      {"BU", {}, true, false, false, false, false},
      {"7\r", {Result::Busy}, false, false, false, true, false},
      {"6\r", {Result::NoDialTone}, false, false, true, false, false},
      {"3\r8\r", {Result::NoCarrier, Result::NoAnswer}, false, false, false, false, true},
      {"10\r", {Result::Connect}, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.burst);
    const modem::BurstClass meaning = modem::classifyBurst(c.burst, c.lines, c.badNumberConfigured);
    EXPECT_EQ(meaning.voice, c.voice);
    EXPECT_EQ(meaning.noDialTone, c.noDialTone);
    EXPECT_EQ(meaning.busy, c.busy);
    EXPECT_EQ(meaning.ends, c.ends);
  }
}

struct DialCase {
  const char* name;
  std::vector<std::pair<std::string, std::uint64_t>> answers;  // text, ticks after the dial
  bool carrier;
  bool badNumberConfigured;
  float modemTimeout;
  DialResult result;
  std::uint64_t minTicks, maxTicks;  // from the start of the wait to its end
  std::vector<std::string> shown;
  int attemptsLost;
  platform::DateTime start = port_rig::kNoon;
  const char* modemInit = "ATZ\r";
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
    {"no carrier ends at once", {{"\r\nNO CARRIER\r\n", 5}}, false, false, 30,
     DialResult::Failed, 5, 20, {"\r\nNO CARRIER\r\n"}, 0},
    {"numeric busy ends at once", {{"7\r", 5}}, false, false, 30,
     DialResult::Failed, 5, 20, {"7\r"}, 0, port_rig::kNoon, "ATZ\rATV0\r"},
    {"numeric no dial tone lowers the count", {{"6\r", 5}}, false, false, 5,
     DialResult::Failed, 92, 93, {"6\r"}, 1, port_rig::kNoon, "ATV0\r"},
    {"a 7 is no code with texts", {{"7\r", 5}}, false, false, 5,
     DialResult::Failed, 92, 93, {"7\r"}, 0},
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
    ModemRig rig(c.start);
    rig.config.modemTimeout = c.modemTimeout;
    rig.config.badNumberConfigured = c.badNumberConfigured;
    rig.config.modemInit = c.modemInit;
    rig.world.modem.setOnline(c.carrier);
    for (const auto& [text, delay] : c.answers) rig.world.modem.sendLater(text, delay);
    rig.hook.limitTo(5000);
    const std::uint64_t start = rig.now();

    const modem::DialReport dial = rig.modem.awaitDialResult(0);
    EXPECT_EQ(dial.result, c.result);
    EXPECT_GE(rig.now() - start, c.minTicks);
    EXPECT_LE(rig.now() - start, c.maxTicks);
    EXPECT_EQ(rig.shown, c.shown);
    EXPECT_EQ(dial.noDialTones, c.attemptsLost);
  }
}

// Noise that keeps coming faster than a character a tick would hold one
// endless burst; the attempt must still end near its time limit.
TEST(AwaitDialResult, ALineThatNeverFallsSilentStillTimesOut) {
  ModemRig rig;
  rig.config.modemTimeout = 5;
  rig.world.modem.setOnline(false);
  rig.world.modem.sendLater(std::string(3000, '~'), 5);
  rig.hook.limitTo(5000);
  const std::uint64_t start = rig.now();
  EXPECT_EQ(rig.modem.awaitDialResult(0).result, DialResult::Failed);
  EXPECT_LE(rig.now() - start, 5u + 255u + 1u);
  ASSERT_EQ(rig.shown.size(), 1u);
  EXPECT_EQ(rig.shown[0].size(), 255u);
}

TEST(AwaitDialResult, StartsWithAPurgedReceiveBuffer) {
  ModemRig rig;
  rig.config.modemTimeout = 1;
  rig.world.modem.setOnline(false);
  rig.world.modem.sendLater("\r\nBUSY\r\n", 0);
  rig.world.clock.advance(1);
  EXPECT_EQ(rig.modem.awaitDialResult(0).result, DialResult::Failed);
  EXPECT_TRUE(rig.shown.empty());
}

struct InitCase {
  const char* modemReset;
  const char* slowModem;
  const char* modemInit;
  const char* trace;  // relative to the start
};

TEST(ResetAndInitModem, SendsAndPausesAsConfigured) {
  const InitCase cases[] = {
      {"NOATZ", "OFF", "ATE0\r", "T@0:ATE0\r 0C00@18 0300@18"},
      {"ATZ\r", "OFF", "ATE0\r", "T@0:ATZ\r 0C00@18 0300@18 T@18:ATE0\r 0C00@36 0300@36"},
      {"", "OFF", "ATE0\r", "0C00@18 0300@18 T@18:ATE0\r 0C00@36 0300@36"},
      {"NOATZ", "", "AT\r", "T@0:A T@3:T T@6:\r 0C00@9 0300@9"},
      {"NOATZ", "ON", "AT\r", "T@0:A T@3:T T@6:\r 0C00@9 0300@9"},
      {"ATZ\r", "", "AT\r", "T@0:ATZ\r 0C00@18 0300@18 T@18:A T@21:T T@24:\r 0C00@27 0300@27"},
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
    EXPECT_EQ(rig.since(from).back().tick, rig.now());
  }
}

TEST(ResetAndInitModem, PacedInitTakesThreeTicksACharacter) {
  ModemRig rig;
  rig.world.modem.setOnline(false);
  rig.config.modemReset = "NOATZ";
  rig.config.modemInit = "ATS0=0E0V1X4&C1&D2M\r";
  ASSERT_EQ(rig.config.modemInit.size(), 20u);
  const std::uint64_t start = rig.now();
  rig.modem.resetAndInitModem();
  EXPECT_EQ(rig.now() - start, 60u);
  EXPECT_EQ(rig.world.modem.commands(), std::vector<std::string>{"ATS0=0E0V1X4&C1&D2M"});
}

// The hang-up as the modem is set: a modem that obeys DTR needs no more;
// one that ignores it gets the escape and ATH0 (which a modem without the
// escape takes as data); one whose carrier detect cannot fall, or whose
// escape is off, leaves carrier on.
TEST(HangUpAndCheckCarrier, EndsWithCarrierDetectOffOrSaysItStayedOn) {
  using sim::Escape;
  const struct {
    const char* name;
    sim::ModemProfile profile;
    modem::CarrierAfterHangUp result;
    bool ath0Executed;
  } cases[] = {
      {"&D2", {2, true, Escape::GuardTime, 0}, modem::CarrierAfterHangUp::Down, false},
      {"&D0, guard time", {0, true, Escape::GuardTime, 0}, modem::CarrierAfterHangUp::Down, true},
      {"&D0, TIES", {0, true, Escape::Ties, 0}, modem::CarrierAfterHangUp::Down, true},
      {"&D1, no escape", {1, true, Escape::None, 0}, modem::CarrierAfterHangUp::Down, true},
      {"&D0, no escape", {0, true, Escape::None, 0}, modem::CarrierAfterHangUp::StayedUp, false},
      {"&C0", {2, false, Escape::GuardTime, 0}, modem::CarrierAfterHangUp::StayedUp, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModemRig rig;
    rig.world.modem.setProfile(c.profile);
    rig.hook.limitTo(500);
    EXPECT_EQ(rig.modem.hangUpAndCheckCarrier(), c.result);
    const std::vector<std::string>& commands = rig.world.modem.commands();
    EXPECT_EQ(!commands.empty() && commands.back().ends_with("ATH0"), c.ath0Executed);
    EXPECT_EQ(rig.world.modem.carrier(), c.result == modem::CarrierAfterHangUp::StayedUp);
  }
}

TEST(HangUpAndCheckCarrier, APortThatIsGoneIsSaidSo) {
  ModemRig rig;
  rig.world.modem.loseLine("gone");
  EXPECT_EQ(rig.modem.hangUpAndCheckCarrier(), modem::CarrierAfterHangUp::LineLost);
}

// Rings count from the first hang-up on and are never forgotten: a RING
// text, its numeric code, the ring indicator alone. One that came before
// the dial's wait or during it fails the attempt; the dial's own ring
// reports (RINGING) do not.
TEST(RingWatch, ARingFromTheFirstHangUpOnIsAnIncomingCall) {
  const struct {
    const char* name;
    bool numeric, quiet;
    std::uint64_t ringAfter;  // ticks from the start of the dial's wait
  } cases[] = {
      {"RING before the wait", false, false, 0},
      {"2 before the wait", true, false, 0},
      {"the ring indicator alone", false, true, 0},
      {"RING during the wait", false, false, 40},
      {"the ring indicator during the wait", false, true, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModemRig rig;
    rig.config.modemTimeout = 30;
    if (c.numeric) rig.config.modemInit = "ATV0\r";
    rig.world.modem.setOnline(false);
    rig.world.modem.setProfile({2, true, sim::Escape::GuardTime, 0, !c.numeric, 14, c.quiet});
    rig.world.modem.sendLater("\r\nRING\r\n", 0);  // of the call that ends
    rig.world.clock.advance(1);
    EXPECT_EQ(rig.modem.hangUpAndCheckCarrier(), modem::CarrierAfterHangUp::Down);
    EXPECT_EQ(rig.modem.ringsSeen(), 0);
    rig.world.modem.callIn(c.ringAfter == 0 ? 5 : c.ringAfter);
    if (c.ringAfter == 0) rig.world.clock.advance(10);
    rig.world.modem.sendLater("\r\nRINGING\r\n", 2);
    rig.hook.limitTo(5000);
    EXPECT_EQ(rig.modem.awaitDialResult(0).result, DialResult::IncomingCall);
    EXPECT_GE(rig.modem.ringsSeen(), 1);
    // The next attempt starts from the rings seen: without more it dials.
    EXPECT_EQ(rig.modem.awaitDialResult(rig.modem.ringsSeen()).result, DialResult::Failed);
  }
}

// What the modem says as DTR rises again after a hang-up may be crossing
// the line when the door reads it (a RING takes a quarter of a second at
// 300 bit/s): a ring split there is still a ring, also after a tail of the
// caller's text that the ended call left without a line end.
TEST(RingWatch, ARingSplitAsDtrRisesIsARing) {
  const struct {
    const char* name;
    bool numeric;
    const char* tail;  // the caller's, before the DTR drop
    const char* first;
    const char* rest;
  } cases[] = {
      {"RING split", false, "", "\r\nRI", "NG\r\n"},
      {"RING split after a tail", false, "RI", "\r\nR", "ING\r\n"},
      {"2 split", true, "", "2", "\r"},
      {"2 after a tail", true, "x", "2", "\r"},
      {"2 after a tail of 2", true, "2", "2", "\r"},
      {"2 after a long tail", true,
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "2", "\r"},
  };
  // The tick DTR rises at, from the start of the hang-up.
  std::uint64_t rise = 0;
  {
    ModemRig probe;
    probe.world.modem.setOnline(false);
    const std::uint64_t start = probe.now();
    const std::size_t from = probe.mark();
    EXPECT_EQ(probe.modem.hangUpAndCheckCarrier(), modem::CarrierAfterHangUp::Down);
    for (const sim::FossilRequest& request : probe.since(from)) {
      if (request.ax == 0x0601) rise = request.tick - start;
    }
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModemRig rig;
    if (c.numeric) rig.config.modemInit = "ATV0\r";
    rig.world.modem.setOnline(false);
    rig.world.modem.setProfile({2, true, sim::Escape::GuardTime, 0, !c.numeric, 14, true});
    rig.world.modem.sendLater(c.tail, 1);
    rig.world.modem.sendLater(c.first, rise);
    rig.world.modem.sendLater(c.rest, rise + 1);
    EXPECT_EQ(rig.modem.hangUpAndCheckCarrier(), modem::CarrierAfterHangUp::Down);
    EXPECT_EQ(rig.modem.ringsSeen(), 1);
  }
}

// The dial waits until the line has been watched for eight seconds since
// the hang-up and since the last ring; a ring meanwhile ends the wait.
TEST(RingWatch, TheDialWaitsForAQuietLine) {
  const std::uint64_t quietTicks = 146;  // eight seconds
  ModemRig rig;
  rig.world.modem.setOnline(false);
  rig.hook.limitTo(5000);
  const std::uint64_t start = rig.now();
  EXPECT_EQ(rig.modem.hangUpAndCheckCarrier(), modem::CarrierAfterHangUp::Down);
  EXPECT_TRUE(rig.modem.awaitQuietLine(0));
  EXPECT_EQ(rig.now() - start, quietTicks);
  ASSERT_EQ(rig.shown.size(), 1u);
  EXPECT_TRUE(rig.modem.awaitQuietLine(0));  // quiet already: no wait
  EXPECT_EQ(rig.now() - start, quietTicks);

  ModemRig ringing;
  ringing.world.modem.setOnline(false);
  ringing.hook.limitTo(5000);
  EXPECT_EQ(ringing.modem.hangUpAndCheckCarrier(), modem::CarrierAfterHangUp::Down);
  ringing.world.modem.callIn(20);
  EXPECT_FALSE(ringing.modem.awaitQuietLine(0));
  const std::uint64_t rang = ringing.now();
  const int rings = ringing.modem.ringsSeen();  // the RING and the ring indicator
  EXPECT_GE(rings, 1);
  EXPECT_TRUE(ringing.modem.awaitQuietLine(rings));
  // Quiet from the end of the ring: the indicator is on for two seconds.
  EXPECT_GE(ringing.now() - rang, quietTicks + 35);
  EXPECT_LE(ringing.now() - rang, quietTicks + 37);
}

TEST(AwaitDialResult, RingingGoesOnAndAGoneLineEndsAtOnce) {
  ModemRig rig;
  rig.config.modemTimeout = 5;
  rig.world.modem.setOnline(false);
  rig.world.modem.sendLater("\r\nRINGING\r\n", 5);
  rig.hook.limitTo(5000);
  const std::uint64_t start = rig.now();
  EXPECT_EQ(rig.modem.awaitDialResult(0).result, DialResult::Failed);
  EXPECT_GE(rig.now() - start, 92u);
  EXPECT_EQ(rig.shown, std::vector<std::string>{"\r\nRINGING\r\n"});

  rig.hook.onStep = [&] { rig.world.modem.loseLine("gone"); };
  const std::uint64_t lost = rig.now();
  EXPECT_EQ(rig.modem.awaitDialResult(0).result, DialResult::LineLost);
  EXPECT_EQ(rig.now(), lost);
}

}  // namespace
