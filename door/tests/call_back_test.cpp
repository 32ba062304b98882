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
