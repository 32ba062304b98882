// Whole visits with a fault at every place the door waits: the carrier
// lost at each prompt, in the middle of an entry, around the call-back and
// at the end, and a modem that stays silent, reports CONNECT without
// carrier, or answers NO CARRIER. Each visit must end with its ERRORLEVEL
// and log line, soon after the fault (or within the dial limits), with
// EXITINFO.BBS and the phone directory in agreement: the caller upgraded
// and the number stored, or neither.
#include <algorithm>
#include <optional>

#include "door/tests/visit_fixture.h"

namespace {

using namespace visit_fixture;

// What happens to the line once the local screen shows a text: the caller
// hangs up when it has also crossed the line (or at once, while it is
// still going out), or the modem reports NO CARRIER.
enum class LineFault { Drop, DropAtOnce, NoCarrier };
struct LineEvent {
  std::string onScreen;
  LineFault fault = LineFault::Drop;
};

struct WaitFault {
  const char* name;
  std::vector<CallerStep> caller;
  std::vector<LineEvent> line;
  std::vector<DialOutcome> dials;
  // What the caller last saw: the wait the fault came at.
  std::string lastSeen;
  int errorLevel;
  std::string logLine;
  bool upgraded;
  // Virtual seconds from the carrier's loss to the end of the run, or,
  // without a loss, for the whole run.
  double seconds;
  // The caller was verified and logged before the fault's own line.
  bool loggedVerified = false;
};

std::ostream& operator<<(std::ostream& out, const WaitFault& row) {
  return out << row.name;
}

const CallerStep kMenu{"Select a Phone Number or Option: <1,A,E>: ", "1\r"};
const CallerStep kEdit{"Select a Phone Number or Option: <1,A,E>: ", "e\r"};
const CallerStep kHitAnyKey{"Hit Any Key...", "x"};
const std::vector<CallerStep> kToThePassword = {kMenu, kLocalCall, kReady};
const std::vector<CallerStep> kVerified = {kMenu, kLocalCall, kReady, kPassword, kHitAnyKey};

std::vector<CallerStep> then(std::vector<CallerStep> steps, std::vector<CallerStep> more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

const std::string kLost = "! Lost Carrier John Caller";
const std::string kLostScreened = kLost + " at 5551234567";
const std::string kLostDialled = kLost + " at 1234567";
const std::string kNoConnect = "  NO CONNECT - John Caller at 1234567";
const std::string kVerifiedLine = "+ User Validated - John Caller at 1234567";
// A hang-up takes two seconds; the door notices a lost carrier at the
// next look, well within one more.
constexpr double kNoticed = 3;
// Three attempts of up to 30 seconds, each between a hang-up (2 s) and a
// reset of the line (4 s), after the dialogue before the call-back.
constexpr double kThreeDials = 3 * (2 + 30 + 4) + 20;

const std::string kPrompt = "Please enter your password carefully: ";
const std::string kClick = "\r\n\r\nClick!";

const WaitFault kWaitFaults[] = {
    {"NoFault",
     kVerified,
     {},
     {DialOutcome::Connect},
     "Hit Any Key...",
     0,
     kVerifiedLine,
     true,
     30},
    {"Greeting", {}, {{"Tessaly 1.25R"}}, {}, "Tessaly 1.25R \r\n", 9, kLost, false, kNoticed},
    {"Menu", {}, {{"<1,A,E>: "}}, {}, "<1,A,E>: ", 9, kLost, false, kNoticed},
    {"MidEntry",
     {{"<1,A,E>: ", "1"}},
     {{"<1,A,E>: 1"}},
     {},
     "<1,A,E>: 1",
     9,
     kLost,
     false,
     kNoticed},
    {"LongDistanceQuestion",
     {kMenu},
     {{"? <Y/N>"}},
     {},
     "Springfield? <Y/N>",
     9,
     kLostScreened,
     false,
     kNoticed},
    {"EnterPrompt",
     {kMenu, kLocalCall},
     {{"Press <ENTER>."}},
     {},
     "Press <ENTER>.",
     9,
     kLostDialled,
     false,
     kNoticed},
    {"NewNumber",
     {kEdit},
     {{"Enter New Phone Number: "}},
     {},
     "Enter New Phone Number: ",
     9,
     kLost,
     false,
     kNoticed},
    {"MidNewNumber",
     {kEdit, {"Enter New Phone Number: ", "555"}},
     {{"Number: 555"}},
     {},
     "Number: 555",
     9,
     kLost,
     false,
     kNoticed},
    {"NewNumberConfirmation",
     {kEdit, {"Enter New Phone Number: ", "5557654321\r"}},
     {{"Is this correct? "}},
     {},
     "You entered 5557654321\r\nIs this correct? ",
     9,
     kLost,
     false,
     kNoticed},
    // The call-back connects on that attempt and the line drops at once:
    // the door goes on to the password and finds the carrier gone there.
    {"FirstDial",
     kToThePassword,
     {{"CONNECT 2400"}},
     {DialOutcome::Connect},
     kClick,
     9,
     kLostDialled,
     false,
     6},
    {"SecondDial",
     kToThePassword,
     {{"CONNECT 2400"}},
     {DialOutcome::Busy, DialOutcome::Connect},
     kClick,
     9,
     kLostDialled,
     false,
     6},
    {"ThirdDial",
     kToThePassword,
     {{"CONNECT 2400"}},
     {DialOutcome::Busy, DialOutcome::Busy, DialOutcome::Connect},
     kClick,
     9,
     kLostDialled,
     false,
     6},
    {"AfterTheCallBackConnects",
     kToThePassword,
     {{"Tessaly - Automatic Validation System"}},
     {DialOutcome::Connect},
     "Tessaly - Automatic Validation System\r\n\r\n",
     9,
     kLostDialled,
     false,
     kNoticed},
    {"FirstPassword",
     kToThePassword,
     {{kPrompt}},
     {DialOutcome::Connect},
     "keystrokes.\r\n\r\n" + kPrompt,
     9,
     kLostDialled,
     false,
     kNoticed},
    // A masked entry shows a star for each key and one for Enter; the next
    // prompt is up by the time the last star is.
    {"SecondPassword",
     then(kToThePassword, {kWrongPassword}),
     {{"carefully: ******"}},
     {DialOutcome::Connect},
     // The next prompt waits until the call is plain to be up after the
     // caller's text: the caller, gone, sees no more.
     "carefully: ******",
     9,
     kLostDialled,
     false,
     kNoticed},
    {"ThirdPassword",
     then(kToThePassword, {kWrongPassword, {kPrompt, "guessed\r"}}),
     {{"carefully: ********"}},
     {DialOutcome::Connect},
     "carefully: ********",
     9,
     kLostDialled,
     false,
     kNoticed},
    {"MidPassword",
     then(kToThePassword, {{kPrompt, "sec"}}),
     {{"carefully: ***"}},
     {DialOutcome::Connect},
     kPrompt + "***",
     9,
     kLostDialled,
     false,
     kNoticed},
    // The long goodbye goes out at the line's rate: the line drops while
    // the screen shows its first line, after the number was stored, the
    // caller upgraded and the verification logged.
    {"Goodbye",
     then(kToThePassword, {kPassword}),
     {{"Welcome aboard! Line 1", LineFault::DropAtOnce}},
     {DialOutcome::Connect},
     "",
     9,
     kLostDialled,
     true,
     kNoticed,
     true},
    {"HitAnyKey",
     then(kToThePassword, {kPassword}),
     {{"Hit Any Key..."}},
     {DialOutcome::Connect},
     "Hit Any Key...",
     9,
     kLostDialled,
     true,
     kNoticed,
     true},
    {"SilentModem", kToThePassword, {}, {}, kClick, 2, kNoConnect, false, kThreeDials},
    {"ConnectWithoutCarrier",
     kToThePassword,
     {},
     std::vector<DialOutcome>(3, DialOutcome::ConnectWithoutCarrier),
     kClick,
     2,
     kNoConnect,
     false,
     kThreeDials},
    {"NoCarrier",
     kToThePassword,
     {{"Attempt # 1", LineFault::NoCarrier},
      {"Attempt # 2", LineFault::NoCarrier},
      {"Attempt # 3", LineFault::NoCarrier}},
     {},
     kClick,
     2,
     kNoConnect,
     false,
     kThreeDials},
    {"NoCarrierThenConnect",
     kVerified,
     {{"Attempt # 1", LineFault::NoCarrier}, {"Attempt # 2", LineFault::NoCarrier}},
     {DialOutcome::Silence, DialOutcome::Silence, DialOutcome::Connect},
     "Hit Any Key...",
     0,
     kVerifiedLine,
     true,
     kThreeDials},
};

class WaitFaultTest : public VisitTest, public ::testing::WithParamInterface<WaitFault> {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    withConfig({"HITANYKEY YES", "EDITPHONE 1"});
    std::string goodbye;
    for (int line = 1; line <= 20; ++line)
      goodbye += "Welcome aboard! Line " + std::to_string(line) + "\r\n";
    visit.writeFile("valid.txt", goodbye);
    visit.world.modem.setTransmitCapacity(64);  // 64 bytes a tick, about 9600 bits/s
  }

  // The line events, each once the screen shows its text; the time of the
  // carrier's loss is noted.
  void scheduleLine(const std::vector<LineEvent>& events) {
    std::vector<sim::SysopStep> steps;
    for (const LineEvent& event : events) {
      sim::SysopStep step{event.onScreen, {}, [this, fault = event.fault] {
                            if (fault == LineFault::NoCarrier) {
                              visit.world.modem.sendLater("\r\nNO CARRIER\r\n", 20);
                              return;
                            }
                            visit.world.modem.dropCarrier();
                            lostAt = visit.world.clock.seconds();
                          }};
      if (event.fault == LineFault::Drop) {
        step.when = [this] { return visit.world.modem.transmitterEmpty(); };
      }
      steps.push_back(std::move(step));
    }
    visit.world.setSysopScript(std::move(steps));
  }

  std::optional<double> lostAt;
};

TEST_P(WaitFaultTest, EndsWithItsErrorLevelLogAndAgreeingFiles) {
  const WaitFault& row = GetParam();
  const std::string recordBefore = visit.readFile("exitinfo.bbs");
  scheduleLine(row.line);
  const double start = visit.world.clock.seconds();

  EXPECT_EQ(run(row.caller, row.dials), row.errorLevel);
  EXPECT_TRUE(seen().ends_with(row.lastSeen)) << seen();
  std::vector<std::string> logLines{row.logLine};
  if (row.loggedVerified) logLines.insert(logLines.begin(), kVerifiedLine);
  EXPECT_EQ(visit.logEntries(), logLines);
  const bool dropped = std::any_of(row.line.begin(), row.line.end(), [](const LineEvent& e) {
    return e.fault != LineFault::NoCarrier;
  });
  ASSERT_EQ(lostAt.has_value(), dropped) << "the line fault never came";
  // The modem gives the call up once the far side's carrier has been gone
  // for S10.
  const double carrierLossDelay = dropped ? visit.world.modem.profile().carrierLossDelay / 10.0 : 0;
  EXPECT_LE(visit.world.clock.seconds() - lostAt.value_or(start), row.seconds + carrierLossDelay);

  const bool upgraded = recordOnDisk().securityLevel() == 50;
  const std::string directory = visit.readFile("phone.dir");
  const bool stored = directory.size() == 60 && directory.starts_with("5551234567  ");
  EXPECT_EQ(upgraded, row.upgraded);
  EXPECT_EQ(stored, row.upgraded);
  if (!upgraded) {
    EXPECT_EQ(visit.readFile("exitinfo.bbs"), recordBefore);
    EXPECT_EQ(directory, "");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWait, WaitFaultTest, ::testing::ValuesIn(kWaitFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
