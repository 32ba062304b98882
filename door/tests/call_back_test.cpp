// Whole visits over a modem set as real ones are set, tried the way a
// caller who wants to pass without being called back would try them: a
// modem that ignores DTR or forces carrier detect on, a caller who hangs
// up while the door still talks, who types the modem's escape, who calls
// straight back, and a port that dies during the call-back.
#include <algorithm>

#include "door/tests/visit_fixture.h"

namespace {

using namespace visit_fixture;
using sim::Escape;
using sim::ModemProfile;

const std::string kStayedOn =
    "COM1: carrier detect stayed on after the hang-up (DTR dropped, then +++ and ATH0); set the "
    "modem to hang up on DTR (&D2) and to report carrier (&C1); no call-back was made";
const std::vector<CallerStep> kVerified = {kPickFirst, kLocalCall, kReady, kPassword};
// What the modem executes on a visit without faults: MODEMINIT and the dial.
const std::vector<std::string> kOwnCommands = {"ATZ", "ATDT1234567"};

class CallBackTest : public VisitTest {
 protected:
  void useModem(const ModemProfile& profile) { visit.world.modem.setProfile(profile); }
  std::size_t dials() const {
    const std::vector<std::string>& commands = visit.world.modem.commands();
    return std::count_if(commands.begin(), commands.end(),
                         [](const std::string& c) { return c.starts_with("ATDT"); });
  }
  const std::string& commandText() const { return visit.world.modem.commandText(); }
  // The caller hangs up once the screen shows a text and the line has
  // carried everything sent before.
  void hangUpAt(const std::string& onScreen) {
    visit.world.setSysopScript({{onScreen,
                                 {},
                                 [this] { visit.world.modem.dropCarrier(); },
                                 [this] { return visit.world.modem.transmitterEmpty(); }}});
  }
  bool verifiedOnDisk() {
    return recordOnDisk().securityLevel() == 50 && visit.readFile("phone.dir").size() == 60;
  }
};

// DTR ignored, but the modem takes the escape: the door gets it to hang up
// with +++ and ATH0, and then really calls back.
TEST_F(CallBackTest, AModemIgnoringDtrIsHungUpByTheEscape) {
  for (Escape escape : {Escape::GuardTime, Escape::Ties}) {
    SCOPED_TRACE(static_cast<int>(escape));
    sim::Visit visit;
    visit.writeConfig(kBaseConfig);
    visit.writeCaller(caller);
    visit.writeFile("valid.txt", "Welcome aboard!\r\n");
    visit.world.modem.setProfile({0, true, escape, 0});
    visit.world.modem.setCallerScript(kVerified);
    visit.world.modem.setDialOutcomes({DialOutcome::Connect});
    EXPECT_EQ(visit.run(), 0);
    const std::vector<std::string>& commands = visit.world.modem.commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_TRUE(commands[0].ends_with("ATH0")) << commands[0];
    EXPECT_EQ(commands.back(), "ATDT1234567");
    EXPECT_NE(visit.world.modem.transcript().find("+++"), std::string::npos);
    EXPECT_EQ(visit.logEntries(),
              std::vector<std::string>{"+ User Validated - John Caller at 1234567"});
  }
}

// Nothing can get carrier detect off: no dial, no password prompt, the
// record and the directory as they were, and the sysop told what to set.
TEST_F(CallBackTest, ACarrierThatStaysOnRefusesTheCallBack) {
  const struct {
    const char* name;
    ModemProfile profile;
  } modems[] = {
      {"DTR ignored, no escape", {0, true, Escape::None, 0}},
      {"carrier detect forced on", {2, false, Escape::GuardTime, 0}},
  };
  for (const auto& modem : modems) {
    SCOPED_TRACE(modem.name);
    sim::Visit visit;
    visit.writeConfig(kBaseConfig);
    visit.writeCaller(caller);
    const std::string record = visit.readFile("exitinfo.bbs");
    visit.world.modem.setProfile(modem.profile);
    visit.world.modem.setCallerScript(kVerified);
    visit.world.modem.setDialOutcomes({DialOutcome::Connect});
    EXPECT_EQ(visit.run(), 2);
    EXPECT_EQ(visit.reasons(), std::vector<std::string>{kStayedOn});
    EXPECT_EQ(visit.logEntries(),
              std::vector<std::string>{"  NO CONNECT - John Caller at 1234567"});
    const std::vector<std::string>& commands = visit.world.modem.commands();
    EXPECT_TRUE(std::none_of(commands.begin(), commands.end(),
                             [](const std::string& c) { return c.starts_with("ATD"); }));
    EXPECT_EQ(visit.world.modem.transcript().find("password"), std::string::npos);
    EXPECT_NE(visit.world.screenText().find("carrier detect stayed on"), std::string::npos);
    EXPECT_EQ(visit.readFile("exitinfo.bbs"), record);
    EXPECT_EQ(visit.readFile("phone.dir"), "");
  }
}

// A data phone that is a dial command, a caller who hangs up as the menu
// starts: the line in flight is the last thing the modem gets.
TEST_F(CallBackTest, NothingAfterTheLineInFlightReachesTheModem) {
  caller.dataPhone = "ATDT5550199";
  visit.writeCaller(caller);
  hangUpAt("I have one phone number for you:");
  EXPECT_EQ(run({}), 9);
  EXPECT_EQ(commandText().find("ATDT5550199"), std::string::npos);
  EXPECT_EQ(commandText().find("Abort"), std::string::npos);
  EXPECT_EQ(visit.world.modem.commands(), std::vector<std::string>{});
  EXPECT_EQ(visit.logEntries(), std::vector<std::string>{"! Lost Carrier John Caller"});
}

TEST_F(CallBackTest, AHangUpDuringThePasswordGreetingSendsNoMore) {
  caller.userName = "ATZ";
  visit.writeCaller(caller);
  hangUpAt("Tessaly - Automatic Validation System");
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady}, {DialOutcome::Connect}), 9);
  EXPECT_EQ(commandText().find("Hello"), std::string::npos);
  EXPECT_EQ(
      std::count(visit.world.modem.commands().begin(), visit.world.modem.commands().end(), "ATZ"),
      1);  // MODEMINIT's own
}

// The modem's NO CARRIER comes before the carrier change: its CR is not
// the caller's Enter, at the menu nor at the password.
TEST_F(CallBackTest, NoCarrierFromTheModemIsNotAnEnter) {
  caller.dataPhone = "ATDT5551212";
  visit.writeCaller(caller);
  visit.world.modem.setResultLead(2);
  EXPECT_EQ(run({{"<1,A,E>: ", "", true}}), 9);
  EXPECT_EQ(count(seen() + commandText(), "<1> ATDT5551212"), 1u);
  EXPECT_EQ(visit.logEntries(), std::vector<std::string>{"! Lost Carrier John Caller"});

  sim::Visit atPassword;
  atPassword.writeConfig(kBaseConfig);
  atPassword.writeCaller({});
  atPassword.world.modem.setResultLead(2);
  atPassword.world.modem.setCallerScript(
      {kPickFirst, kLocalCall, kReady, {"password carefully: ", "", true}});
  atPassword.world.modem.setDialOutcomes({DialOutcome::Connect});
  EXPECT_EQ(atPassword.run(), 9);
  const std::string all =
      atPassword.world.modem.transcript() + atPassword.world.modem.commandText();
  EXPECT_EQ(count(all, "Please enter your password carefully: "), 1u);
}

// The escape typed by the caller is echoed without its third "+", on a
// TIES modem at the menu and in the chat, and on a guard-time modem with
// a second of silence around it; a name holding one is shown the same way.
TEST_F(CallBackTest, TheCallersEscapeNeverReachesTheModem) {
  useModem({2, true, Escape::Ties, 0});
  EXPECT_EQ(run({{"<1,A,E>: ", "+++ATDT900\r"}, kPickFirst, kLocalCall, kReady, kPassword},
                {DialOutcome::Connect}),
            0);
  EXPECT_NE(seen().find("++ATDT900\r"), std::string::npos);
  EXPECT_EQ(visit.world.modem.commands(), kOwnCommands);
}

TEST_F(CallBackTest, TheCallersGuardTimeEscapeNeverReachesTheModem) {
  visit.world.setSysopScript({{"<1,A,E>: ",
                               {},
                               [this] {
                                 visit.world.modem.sendLater("+++", 30);
                                 visit.world.modem.sendLater("\r", 90);
                               },
                               [this] { return visit.world.modem.transmitterEmpty(); }}});
  EXPECT_EQ(
      run({{"<1,A,E>: ", ""}, kPickFirst, kLocalCall, kReady, kPassword}, {DialOutcome::Connect}),
      0);
  EXPECT_NE(seen().find("<1,A,E>: ++\r"), std::string::npos);
  EXPECT_EQ(visit.world.modem.commands(), kOwnCommands);
}

TEST_F(CallBackTest, TheCallersEscapeInTheChatNeverReachesTheModem) {
  useModem({2, true, Escape::Ties, 0});
  visit.world.setSysopScript({{"Option: <1,A,E>: ", {platform::keys::kF1}}});
  const std::string chatCloses = "Hit <ENTER> to continue!\r\n";
  EXPECT_EQ(run({{"Here's Sam Sysop\r\n", "+++ATH0\r\x1b"},
                 {chatCloses, "1\r"},
                 kLocalCall,
                 kReady,
                 kPassword},
                {DialOutcome::Connect}),
            0);
  EXPECT_NE(seen().find("++ATH0\r\x1b"), std::string::npos);
  EXPECT_EQ(visit.world.modem.commands(), kOwnCommands);
}

TEST_F(CallBackTest, ANameHoldingTheEscapeIsShownWithoutIt) {
  useModem({2, true, Escape::Ties, 0});
  caller.userName = "+++ATH0";
  visit.writeCaller(caller);
  EXPECT_EQ(run(kVerified, {DialOutcome::Connect}), 0);
  EXPECT_NE(seen().find("Hello ++ATH0..."), std::string::npos);
  EXPECT_EQ(visit.logEntries(), std::vector<std::string>{"+ User Validated - +++ATH0 at 1234567"});
}

// Someone rings in between the attempt's hang-up and its dial (the modem
// answers, so a carrier would follow): that attempt fails, unmade, and the
// next one calls back. The ring reports of a dial do not end its wait.
TEST_F(CallBackTest, AnIncomingCallIsNotACallBack) {
  useModem({2, true, Escape::GuardTime, 1});
  // The attempt's DTR drop is the fifth change: ring a moment after it.
  visit.world.setSysopScript({{"Initializing Modem",
                               {},
                               [this] { visit.world.modem.callIn(5); },
                               [this] { return visit.world.modem.dtrChanges().size() == 5; }}});
  EXPECT_EQ(run(kVerified, {DialOutcome::Connect}), 0);
  EXPECT_EQ(visit.world.modem.ringsReported(), 1);
  EXPECT_EQ(dials(), 1u);
  const std::string local = visit.world.localOutput();
  EXPECT_NE(local.find("Attempt # 1 RING - an incoming call, not the call-back"),
            std::string::npos);
  EXPECT_NE(local.find("Attempt # 2 waiting for the line to show no ring for 8 seconds... "
                       "\r\nRINGING\r\n\r\nCONNECT 2400\r\n"),
            std::string::npos);
}

// The port's connection dies during the hang-up, the dial or the connect:
// the run ends at once as for a lost carrier, and the sysop learns why.
TEST_F(CallBackTest, APortThatIsGoneEndsTheRunAtOnce) {
  const struct {
    const char* onScreen;
    DialOutcome dial;
  } moments[] = {
      {"Proceeding Normally.", DialOutcome::Connect},
      {"Attempt # 1", DialOutcome::Silence},
      {"CONNECT 2400", DialOutcome::Connect},
  };
  for (const auto& moment : moments) {
    SCOPED_TRACE(moment.onScreen);
    sim::Visit visit;
    visit.writeConfig(kBaseConfig);
    visit.writeCaller(caller);
    double lostAt = 0;
    visit.world.setSysopScript({{moment.onScreen, {}, [&] {
                                   visit.world.modem.loseLine("the connection was lost");
                                   lostAt = visit.world.clock.seconds();
                                 }}});
    visit.world.modem.setCallerScript(kVerified);
    visit.world.modem.setDialOutcomes({moment.dial});
    EXPECT_EQ(visit.run(), 9);
    EXPECT_LE(visit.world.clock.seconds() - lostAt, 6);
    EXPECT_EQ(visit.logEntries().back().substr(0, 14), "! Lost Carrier");
    EXPECT_EQ(visit.world.problems(), std::vector<std::string>{"COM1: the connection was lost"});
  }
}

// A local caller has nobody on the line: the modem gets its own strings
// and nothing of the dialogue.
TEST_F(CallBackTest, ALocalCallersDialogueStaysOnTheScreen) {
  callFromTheConsole();
  visit.world.setSysopScript(kLocalCallerVerifies);
  EXPECT_EQ(visit.run(), 0);
  EXPECT_EQ(commandText(), "ATZ\r");
  EXPECT_EQ(seen(), "");
}

}  // namespace

// The caller calls the BBS during the call-back, the dialled line busy:
// the call rings every six seconds, and a modem that goes off-hook on it
// answers it (glare). At no moment of the call-back, with one attempt or
// three, in texts or numeric codes, is that caller taken for the call-back.
TEST(CallBackRings, ACallerCallingInIsNeverValidated) {
  const auto ringPeriod = static_cast<std::uint64_t>(6 * platform::kTicksPerSecond);
  for (const char* attempts : {"1", "3"}) {
    for (bool numeric : {false, true}) {
      for (std::uint64_t moment = 0; moment < 1700; moment += 53) {
        SCOPED_TRACE(std::string(attempts) + (numeric ? " numeric " : " texts ") +
                     std::to_string(moment));
        sim::Visit visit;
        std::vector<std::string> lines = kBaseConfig;
        lines.push_back(std::string("MAXATTEMPTS ") + attempts);
        if (numeric) lines.push_back("MODEMINIT ATZ|ATV0|");
        visit.writeConfig(lines);
        visit.writeCaller({});
        visit.world.setSysopScript(
            {{"Click!", {}, [&] { visit.world.modem.callIn(moment, 8, ringPeriod); }}});
        visit.world.modem.setCallerScript(kVerified);
        visit.world.modem.setDialOutcomes(
            {DialOutcome::Busy, DialOutcome::Busy, DialOutcome::Busy});
        EXPECT_EQ(visit.run(), 2);
        EXPECT_EQ(visit.logEntries().back(), "  NO CONNECT - John Caller at 1234567");
      }
    }
  }
}

// A single ring (its text, or the ring indicator alone on a modem that
// reports nothing) a moment before the dial command or while it crosses
// fails the attempt; the line quiet for the next one, it dials and calls
// back. The caller is at 300 bit/s, so that the dial command takes seven
// ticks to cross; the moments are found from a visit without the ring.
TEST(CallBackRings, ARingJustBeforeOrAfterTheDialFailsTheAttempt) {
  const auto visitWith = [](sim::Visit& visit, bool quiet, std::function<void()> atClick) {
    std::vector<std::string> lines = kBaseConfig;
    lines.push_back("MAXATTEMPTS 2");
    visit.writeConfig(lines);
    sim::CallerFields fields;
    fields.baudRate = 300;
    visit.writeCaller(fields);
    visit.writeFile("valid.txt", "Welcome aboard!\r\n");
    sim::ModemProfile profile;
    profile.quiet = quiet;
    visit.world.modem.setProfile(profile);
    visit.world.modem.setRate(300);
    visit.world.setSysopScript({{"Click!", {}, std::move(atClick)}});
    visit.world.modem.setCallerScript(kVerified);
    visit.world.modem.setDialOutcomes({DialOutcome::Connect});
    return visit.run();
  };
  std::uint64_t clickAt = 0, dialAt = 0;
  {
    sim::Visit quietLine;
    EXPECT_EQ(visitWith(quietLine, false, [&] { clickAt = quietLine.world.clock.ticks(); }), 0);
    for (const sim::FossilRequest& request : quietLine.world.requests()) {
      if (request.ax == (0x0B00 | 'A') && request.tick > clickAt && dialAt == 0) {
        dialAt = request.tick;
      }
    }
  }
  for (bool quiet : {false, true}) {
    for (int moment : {-18, -3, 2}) {  // ticks from the dial command's first byte
      SCOPED_TRACE(std::string(quiet ? "ring indicator " : "RING ") + std::to_string(moment));
      sim::Visit visit;
      EXPECT_EQ(
          visitWith(visit, quiet, [&] { visit.world.modem.callIn(dialAt - clickAt + moment); }), 0);
      EXPECT_NE(visit.world.localOutput().find("Attempt # 1 RING - an incoming call, not the "
                                               "call-back"),
                std::string::npos);
      EXPECT_EQ(visit.logEntries(),
                std::vector<std::string>{"+ User Validated - John Caller at 1234567"});
      // A ring while the dial crosses is seen before the modem has it all:
      // the hang-up cuts it off. The one dial is the second attempt's.
      const std::vector<std::string>& commands = visit.world.modem.commands();
      EXPECT_EQ(std::count(commands.begin(), commands.end(), "ATDT1234567"), 1);
    }
  }
}

// A ring indicator that stays on with no call ringing never lets the line
// show quiet: each attempt fails after a bounded wait, nothing is dialled,
// and the run ends long before the indicator does.
TEST(CallBackRings, ARingIndicatorThatStaysOnEndsTheAttempts) {
  const auto hour = static_cast<std::uint64_t>(3600 * platform::kTicksPerSecond);
  sim::Visit visit;
  visit.writeConfig(kBaseConfig);
  visit.writeCaller({});
  visit.writeFile("valid.txt", "Welcome aboard!\r\n");
  double clickAt = 0;
  visit.world.setSysopScript({{"Click!", {}, [&] {
                                 clickAt = visit.world.clock.seconds();
                                 visit.world.modem.holdRingIndicator(hour);
                               }}});
  visit.world.modem.setCallerScript(kVerified);
  visit.world.modem.setDialOutcomes({DialOutcome::Connect});
  EXPECT_EQ(visit.run(), 2);
  EXPECT_EQ(visit.logEntries().back(), "  NO CONNECT - John Caller at 1234567");
  EXPECT_EQ(visit.world.modem.commands(), std::vector<std::string>{"ATZ"});
  EXPECT_LT(visit.world.clock.seconds() - clickAt, 600);
}

// A carrier that comes up while the door waits for the line to show quiet,
// with no ring it could see (a modem that picked a call up on its own), was
// there before the dial: that attempt fails unmade.
TEST(CallBackRings, ACarrierUpBeforeTheDialIsNoCallBack) {
  sim::Visit visit;
  std::vector<std::string> lines = kBaseConfig;
  lines.push_back("MAXATTEMPTS 2");
  visit.writeConfig(lines);
  visit.writeCaller({});
  visit.writeFile("valid.txt", "Welcome aboard!\r\n");
  sim::SimModem& modem = visit.world.modem;
  // The first attempt's DTR drop is the fifth change: ring a moment after it.
  visit.world.setSysopScript({{"Initializing Modem",
                               {},
                               [&] { modem.callIn(5); },
                               [&] { return modem.dtrChanges().size() == 5; }},
                              {"Attempt # 2 waiting", {}, [&] { modem.setOnline(true); }}});
  modem.setCallerScript(kVerified);
  modem.setDialOutcomes({DialOutcome::Connect});
  EXPECT_EQ(visit.run(), 2);
  EXPECT_EQ(visit.logEntries().back(), "  NO CONNECT - John Caller at 1234567");
  EXPECT_EQ(modem.commands(), std::vector<std::string>{"ATZ"});
}

// Numeric result codes end an attempt as their texts do: at once, the
// time limit (30 seconds) never reached.
TEST(CallBackResults, NumericCodesEndAttemptsAsTheTextsDo) {
  for (DialOutcome outcome : {DialOutcome::Busy, DialOutcome::NoCarrier, DialOutcome::NoAnswer}) {
    for (bool numeric : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(outcome)) + (numeric ? " numeric" : ""));
      sim::Visit visit;
      std::vector<std::string> lines = kBaseConfig;
      lines.push_back("MAXATTEMPTS 1");
      if (numeric) lines.push_back("MODEMINIT ATZ|ATV0|");
      visit.writeConfig(lines);
      visit.writeCaller({});
      double dialledAt = 0;
      visit.world.setSysopScript(
          {{"Attempt # 1", {}, [&] { dialledAt = visit.world.clock.seconds(); }}});
      visit.world.modem.setCallerScript(kVerified);
      visit.world.modem.setDialOutcomes({outcome, DialOutcome::Connect});
      EXPECT_EQ(visit.run(), 2);
      // The quiet wait, the answer, the hang-up and the line reset.
      EXPECT_LT(visit.world.clock.seconds() - dialledAt, 20);
    }
  }
}

// A caller whose modem gives the call up (after S10, which a caller can
// time) while text of theirs crosses: an entry that is a dial command, a
// name that is one. The NO CARRIER text (or code) comes at the line's rate
// and carrier detect falls up to a second after it. The modem runs nothing
// of theirs and is left on-hook.
TEST(CallBackCommands, NoCallerTextEverRunsInTheModem) {
  const struct {
    const char* name;
    const char* userName;
    std::vector<CallerStep> script;
    std::string crossing;  // once the caller has seen this, the moments start
  } texts[] = {
      {"a new number",
       "John Caller",
       {{"Option: <1,A,E>: ", "e\r"}, {"Enter New Phone Number: ", "AT&D0DT9761234\r"}},
       "Enter New Phone Number: AT&D0DT9761234"},
      {"the name",
       "AT&D0S0=1DT011442079460000",
       {kPickFirst, kLocalCall, kReady},
       "Automatic Validation System"},
      // A modem takes commands with any parity: a CR with the high bit set
      // is a CR to it.
      {"the name with an 8-bit CR",
       "AT&D0S0=1\x8D",
       {kPickFirst, kLocalCall, kReady},
       "Automatic Validation System"},
      // Fifteen keys and no Enter: the modem's answer completes the entry
      // (a numeric NO CARRIER starts with its 3).
      {"a full entry",
       "John Caller",
       {{"Option: <1,A,E>: ", "e\r"}, {"Enter New Phone Number: ", "AT&D0S0=1DT1234"}},
       "Enter New Phone Number: AT&D0S0=1DT1234"},
  };
  for (const auto& text : texts) {
    for (int s10 : {0, 14}) {
      for (std::uint64_t lead : {0, 18}) {
        for (std::uint64_t moment = 0; moment < 40; moment += 3) {
          for (bool numeric : {false, true}) {
            SCOPED_TRACE(std::string(text.name) + " S10=" + std::to_string(s10) + " lead " +
                         std::to_string(lead) + " at " + std::to_string(moment) +
                         (numeric ? " numeric" : ""));
            sim::Visit visit;
            std::vector<std::string> lines = kBaseConfig;
            lines.push_back("EDITPHONE 1");
            if (numeric) lines.push_back("MODEMINIT ATZ|ATV0|");
            visit.writeConfig(lines);
            sim::CallerFields fields;
            fields.userName = text.userName;
            visit.writeCaller(fields);
            sim::World& world = visit.world;
            sim::ModemProfile profile;
            profile.carrierLossDelay = s10;
            profile.verbose = !numeric;
            world.modem.setProfile(profile);
            world.modem.setResultLead(lead);
            world.setSysopScript({{"",
                                   {},
                                   [&] { world.modem.dropCarrierAfter(moment); },
                                   [&] {
                                     return world.modem.transcript().find(text.crossing) !=
                                            std::string::npos;
                                   }}});
            world.modem.setCallerScript(text.script);
            world.modem.setDialOutcomes({DialOutcome::Connect});
            EXPECT_EQ(visit.run(), 9);
            for (const std::string& command : world.modem.commands()) {
              EXPECT_EQ(command.find("&D0"), std::string::npos) << command;
            }
            EXPECT_TRUE(world.modem.onHook());
            EXPECT_EQ(world.modem.profile().dtrMode, 2);
          }
        }
      }
    }
  }
}

// A caller who hangs up at "Press <ENTER>": the modem's NO CARRIER at the
// line's rate, in texts or as the code 3 and a CR, carrier detect up to a
// second after it. Nothing is dialled. A caller's own Enter is answered
// within the time of that text at the line's rate and a tenth of a second.
TEST(CallBackEnter, TheModemsNoCarrierIsNoEnterAndTheCallersIsAnsweredAtOnce) {
  for (std::uint16_t rate : {300, 2400, 19200}) {
    for (std::uint64_t lead : {0, 9, 18}) {
      for (bool numeric : {false, true}) {
        SCOPED_TRACE(std::to_string(rate) + " lead " + std::to_string(lead) +
                     (numeric ? " numeric" : ""));
        sim::Visit visit;
        std::vector<std::string> lines = kBaseConfig;
        if (numeric) lines.push_back("MODEMINIT ATZ|ATV0|");
        visit.writeConfig(lines);
        sim::CallerFields fields;
        fields.baudRate = rate;
        visit.writeCaller(fields);
        sim::ModemProfile profile;
        profile.verbose = !numeric;
        visit.world.modem.setProfile(profile);
        visit.world.modem.setRate(rate);
        visit.world.modem.setResultLead(lead);
        visit.world.modem.setCallerScript(
            {kPickFirst, kLocalCall, {"When you are ready to start, Press <ENTER>.", "", true}});
        EXPECT_EQ(visit.run(), 9);
        EXPECT_EQ(visit.world.modem.commands(), std::vector<std::string>{});
        EXPECT_EQ(visit.world.modem.transcript().find("Click!"), std::string::npos);
      }
    }
    sim::Visit visit;
    visit.writeConfig(kBaseConfig);
    sim::CallerFields fields;
    fields.baudRate = rate;
    visit.writeCaller(fields);
    visit.writeFile("valid.txt", "Welcome aboard!\r\n");
    visit.world.modem.setRate(rate);
    visit.world.modem.setCallerScript(kVerified);
    visit.world.modem.setDialOutcomes({DialOutcome::Connect});
    EXPECT_EQ(visit.run(), 0);
    // From the Enter taken from the line to the line feed that starts the
    // answer ("Click!"), after the Enter's echo.
    std::uint64_t enterAt = 0, answeredAt = 0;
    for (const sim::FossilRequest& request : visit.world.requests()) {
      if (request.ax == 0x0200 && (request.answer & 0xFF) == '\r') enterAt = request.tick;
      if (request.ax == (0x0B00 | '\n') && request.answer != 0 && answeredAt < enterAt) {
        answeredAt = request.tick;
      }
      if (request.ax == (0x0B00 | 'C')) break;
    }
    const double answerSeconds = (answeredAt - enterAt) / platform::kTicksPerSecond;
    EXPECT_LE(answerSeconds, 14.0 * 10 / rate + 0.1);
  }
}
