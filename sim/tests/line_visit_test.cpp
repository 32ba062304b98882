// Whole visits on a line as real ones behave: a caller whose terminal sends
// DEL for Backspace, a line that stops taking bytes mid-goodbye, a line
// that never had carrier, and a local caller with no keyboard.
#include "door/tests/visit_fixture.h"

namespace {

using namespace visit_fixture;

const std::string kNoCarrierEver = "COM1: the line never reported carrier detect";

class LineVisitTest : public VisitTest {};

// picocom and most Linux terminals send DEL for Backspace: the number is
// mended, not refused, and the caller's screen shows what the door holds.
TEST_F(LineVisitTest, ATypedNumberIsMendedWithDel) {
  withConfig({"EDITPHONE 1"});
  EXPECT_EQ(run({{"Option: <1,A,E>: ", "e\r"},
                 {"Enter New Phone Number: ", "555-765-43211\x7f\r"},
                 {"Is this correct? ", "y\r"},
                 kLocalCall,
                 kReady,
                 {"password carefully: ",
                  "secrxt\x7f\x7f"
                  "et\r"}},
                {DialOutcome::Connect}),
            0);
  EXPECT_NE(seen().find("555-765-43211\b \b\r\r\nYou entered 555-765-4321\r\n"), std::string::npos);
  EXPECT_NE(seen().find("carefully: ******\b \b\b \b***"), std::string::npos);
  const std::vector<std::string> commands = visit.world.modem.commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "ATDT7654321"), commands.end());
}

// A network serial server that froze while the goodbye went out: after a
// minute without a byte taken the line counts as lost, the run ends as for
// a lost carrier, the sysop is told why, and every file is whole.
TEST_F(LineVisitTest, ALineThatStopsTakingBytesMidGoodbyeEndsAsLost) {
  visit.writeFile("valid.txt", std::string(40, 'G') + "\r\n" + std::string(2000, 'g') + "\r\n");
  visit.world.modem.setTransmitCapacity(64);
  const std::string before = visit.readFile("exitinfo.bbs");
  EXPECT_EQ(
      run({kPickFirst, kLocalCall, kReady, kPassword, {std::string(40, 'G'), "", false, true}},
          {DialOutcome::Connect}),
      9);
  EXPECT_EQ(visit.logEntries().back(), "! Lost Carrier John Caller at 1234567");
  EXPECT_LT(seen().size() - seen().find(std::string(40, 'G')), 400u);
  EXPECT_EQ(visit.world.problems(),
            std::vector<std::string>{
                "COM1: modem: took no byte and sent nothing for 60 seconds; taken as lost"});
  // Either the whole upgrade or none of it, the directory in whole records.
  const std::string after = visit.readFile("exitinfo.bbs");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(after == before || recordOnDisk().securityLevel() == 50);
  EXPECT_EQ(visit.readFile("phone.dir").size() % 60, 0u);
}

// Behind a server on a port without a modem, carrier is never there: the
// run ends at the greeting, and the sysop learns where to look.
TEST_F(LineVisitTest, ALineThatNeverHadCarrierIsToldOf) {
  visit.world.modem.setOnline(false);
  EXPECT_EQ(run({}), 9);
  EXPECT_EQ(visit.logEntries(), std::vector<std::string>{"! Lost Carrier John Caller"});
  EXPECT_EQ(visit.world.problems(), std::vector<std::string>{kNoCarrierEver});
}

TEST_F(LineVisitTest, ACarrierLostAfterItWasSeenIsNoNews) {
  EXPECT_EQ(run({{"Option: <1,A,E>: ", "", true}}), 9);
  EXPECT_TRUE(visit.world.problems().empty());
}

// A local caller on a node with no terminal: nobody can type, so every
// entry has the time limit, and the run ends by inactivity.
TEST_F(LineVisitTest, AHeadlessLocalCallerEndsByInactivity) {
  caller.baudRate = 0;
  visit.writeCaller(caller);
  visit.world.setHeadless(true);
  visit.world.modem.setOnline(false);
  EXPECT_EQ(run({}), 8);
  EXPECT_EQ(visit.logEntries(), std::vector<std::string>{"  Inactivity - John Caller"});
}

}  // namespace
