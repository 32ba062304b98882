// Whole visits in the simulated world, one for each way a visit ends.
#include <algorithm>
#include <filesystem>

#include "bbsfiles/phone_directory.h"
#include "door/tests/visit_fixture.h"

namespace {

using namespace visit_fixture;

// Every visit once for each way the caller record may hold the caller's
// number: whatever the punctuation, the door checks, dials, logs and
// stores the same line.
class WrittenNumberVisit : public VisitTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The number goes into the caller first because the base SetUp writes the caller record to disk;
  // set afterwards, it would never reach the door.
  void SetUp() override {
    caller.dataPhone = GetParam();
    VisitTest::SetUp();
  }
};

TEST_P(WrittenNumberVisit, VerifiedCallerIsUpgradedStoredAndLogged) {
  // Taken before the run, so the record SetUp wrote can be compared byte by byte with the one the
  // door leaves.
  const std::string before = visit.readFile("exitinfo.bbs");
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady, kPassword}, {DialOutcome::Connect}), 0);

  // The caller said no to long distance, so the log has the seven digits dialled, while the
  // directory below keeps all ten.
  EXPECT_EQ(visit.logEntries(),
            std::vector<std::string>{"+ User Validated - John Caller at 1234567"});
  const std::string after = visit.readFile("exitinfo.bbs");
  // An ASSERT, because the loop below indexes the new content by the old length and would run past
  // the end of a shorter file.
  ASSERT_EQ(after.size(), before.size());
  bbsfiles::ExitInfoRecord record = recordOnDisk();
  EXPECT_EQ(record.securityLevel(), 50);
  EXPECT_EQ(record.timeLimit(), 120);
  EXPECT_EQ(record.flagSet(0), 0x0D);
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Offsets count from 0: byte 361, the pair 373 and 374, and the pair 435 and 436 may change. A
    // difference in any other byte means the door damaged a field it had no business with.
    const bool upgraded = i == 361 || (i >= 373 && i < 375) || (i >= 435 && i < 437);
    if (!upgraded) {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  const std::string directory = visit.readFile("phone.dir");
  // One record is 60 bytes, so this also shows that the number was stored only once. It must hold
  // before the substr calls, which throw when they start beyond the end.
  ASSERT_EQ(directory.size(), 60u);
  EXPECT_EQ(directory.substr(0, 12), "5551234567  ");
  EXPECT_EQ(directory.substr(48, 8), "12-20-26");

  EXPECT_NE(seen().find("\r\nTessaly 1.25R \r\n\r\n"), std::string::npos);
  EXPECT_NE(seen().find("Tessaly - Automatic Validation System\r\n\r\nThe Board\r\n"
                        "Somewhere BBS\r\n\r\nHello John Caller...\r\n"),
            std::string::npos);
  EXPECT_NE(seen().find("******\r\nWelcome aboard!\r\n"), std::string::npos);
  EXPECT_NE(seen().find(" Tessaly; 1.25R \r\n\r\n"), std::string::npos);
  const std::vector<std::string> commands = visit.world.modem.commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "ATDT1234567"), commands.end());
}

// The password loop stops at the third entry either way, and askPassword judges by that last
// entry, so two wrong ones before it do no harm.
TEST_P(WrittenNumberVisit, ThirdTryStillVerifies) {
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady, kWrongPassword, kWrongPassword, kPassword},
                {DialOutcome::Connect}),
            0);
  EXPECT_EQ(recordOnDisk().securityLevel(), 50);
}

// The script holds a correct fourth answer that must go unused: if the door asked once too often,
// the visit would end with 0 instead of 2.
TEST_P(WrittenNumberVisit, ThreeWrongPasswordsEndWithTwo) {
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady, kWrongPassword, kWrongPassword, kWrongPassword,
                 kPassword},
                {DialOutcome::Connect}),
            2);
  EXPECT_EQ(visit.logEntries(),
            std::vector<std::string>{"  User NOT Validated - John Caller at 1234567"});
  EXPECT_NE(recordOnDisk().securityLevel(), 50);
  EXPECT_NE(seen().find("Sorry.\r\n"), std::string::npos);
  EXPECT_EQ(visit.readFile("phone.dir").size(), 0u);
}

TEST_P(WrittenNumberVisit, AnEmptyPasswordIsStillAskedFor) {
  caller.password = "";
  // SetUp has already written the record, so a changed field reaches the door only when it is
  // written again.
  visit.writeCaller(caller);
  EXPECT_EQ(
      run({kPickFirst, kLocalCall, kReady, {"password carefully: ", "\r"}}, {DialOutcome::Connect}),
      0);
  // The first visit has already upgraded its record, so the refusal needs a visit of its own. The
  // fixture prepares only its own visit, hence the settings, caller and goodbye file written here.
  sim::Visit wrong;
  wrong.writeConfig(kBaseConfig);
  wrong.writeCaller(caller);
  wrong.writeFile("invalid.txt", "Sorry.\r\n");
  wrong.world.modem.setCallerScript(
      {kPickFirst, kLocalCall, kReady, kWrongPassword, kWrongPassword, kWrongPassword});
  wrong.world.modem.setDialOutcomes({DialOutcome::Connect});
  EXPECT_EQ(wrong.run(), 2);
}

TEST_P(WrittenNumberVisit, HitAnyKeyWaitsForOneKeyFromTheCaller) {
  // The door compares this setting with YES, so the lower-case value also demands that case is
  // ignored when the settings are read.
  withConfig({"HITANYKEY yes"});
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady, kPassword, {"Hit Any Key...", "x"}},
                {DialOutcome::Connect}),
            0);
  EXPECT_NE(seen().find(" Tessaly; 1.25R \r\n\r\nHit Any Key..."), std::string::npos);

  sim::Visit silent;  // nobody presses a key: the time limit ends the wait
  // The wait comes after the upgrade, yet the timeout still decides the ERRORLEVEL: 8, not the 0
  // of a verified visit.
  EXPECT_EQ(runOther(silent, {"HITANYKEY YES"}), 8);
}

// MAXATTEMPTS is 3, so the Connect in fourth place must never be reached.
TEST_P(WrittenNumberVisit, NoConnectAfterMaxAttemptsBusy) {
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady},
                {DialOutcome::Busy, DialOutcome::Busy, DialOutcome::Busy, DialOutcome::Connect}),
            2);
  EXPECT_EQ(visit.logEntries(), std::vector<std::string>{"  NO CONNECT - John Caller at 1234567"});
  EXPECT_NE(visit.world.screenText().find("Attempt # 3"), std::string::npos);
}

// upgradeCaller reads the goodbye file before it stores or upgrades anything, so even a correct
// password leaves the record and the directory untouched.
TEST_P(WrittenNumberVisit, MissingGoodbyeFileAbortsWithTheCaller) {
  std::filesystem::remove(visit.dir() + "/valid.txt");
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady, kPassword}, {DialOutcome::Connect}), 1);
  EXPECT_EQ(visit.logEntries(), (std::vector<std::string>{
                                    "! ABORTED - John Caller at 1234567",
                                    "  ERROR: valid.txt",
                                }));
  EXPECT_NE(recordOnDisk().securityLevel(), 50);
  EXPECT_EQ(visit.readFile("phone.dir"), "");
  EXPECT_EQ(visit.reasons(),
            std::vector<std::string>{
                "VALIDGOODBYE valid.txt: no such file or directory (tried valid.txt)"});
}

TEST_P(WrittenNumberVisit, DuplicateNumberEndsWithFour) {
  bbsfiles::ExitInfoRecord other = sim::makeCallerRecord({});
  // Stored with punctuation on purpose: the match must be on the digits, however either side is
  // written.
  auto stored = bbsfiles::PhoneDirRecord::prepare("(555)1234567", other, "01-01-26");
  visit.writeFile("phone.dir", std::string(stored.bytes().begin(), stored.bytes().end()));
  // The script stops after the menu because the directory is checked before the long-distance
  // question. That is also why the log shows ten digits, not yet the line to dial.
  EXPECT_EQ(run({kPickFirst}), 4);
  EXPECT_EQ(visit.logEntries(),
            std::vector<std::string>{"# Phone Dupe - John Caller at 5551234567"});
  EXPECT_NE(seen().find("This Phone Number is already in use.  Please leave a note to\r\n"
                        "the Sysop informing him if there is a problem.\r\n"),
            std::string::npos);
}

TEST_P(WrittenNumberVisit, CallerAbortEndsWithFive) {
  EXPECT_EQ(run({{"<1,A,E>: ", "a\r"}}), 5);
  EXPECT_EQ(visit.logEntries(), std::vector<std::string>{"* User Abort - John Caller"});
  EXPECT_NE(seen().find("\r\n\r\nReturning you to the BBS...\r\n"), std::string::npos);
}

TEST_P(WrittenNumberVisit, LongDistanceRefusedByNoLdCall) {
  withConfig({"LONGDISTANCE NOLDCALL"});
  // Answering yes puts a 1 before the seven digits, which gives the 11234567 in the log.
  EXPECT_EQ(run({kPickFirst, {"? <Y/N>", "y\r"}}), 7);
  EXPECT_EQ(visit.logEntries(),
            std::vector<std::string>{"  Long Distance - John Caller at 11234567"});
  EXPECT_NE(seen().find("No long distance.\r\n"), std::string::npos);
  EXPECT_TRUE(visit.world.modem.carrier());  // no hang-up
}

TEST_P(WrittenNumberVisit, LongDistanceRefusedOutsideTheWindow) {
  // The start is later than the stop, so the window runs across midnight, from 23:00 to 7:00, and
  // noon falls outside it.
  withConfig({"LDSTART 2300", "LDSTOP 700"});  // the clock says 12:00
  EXPECT_EQ(run({kPickFirst, {"? <Y/N>", "y\r"}}), 7);
}

TEST_P(WrittenNumberVisit, InactivityEndsWithEight) {
  // With no answers scripted, the wait at the menu runs out before a number is chosen, so the log
  // line has none.
  EXPECT_EQ(run({}), 8);
  EXPECT_EQ(visit.logEntries(), std::vector<std::string>{"  Inactivity - John Caller"});
  EXPECT_FALSE(visit.world.modem.carrier());  // hung up
}

TEST_P(WrittenNumberVisit, CarrierLostDuringThePasswordShowsAsterisks) {
  EXPECT_EQ(
      run({kPickFirst, kLocalCall, kReady, {"Please enter your password carefully: ", "", true}},
          {DialOutcome::Connect}),
      9);
  EXPECT_EQ(visit.logEntries(), std::vector<std::string>{"! Lost Carrier John Caller at 1234567"});
  EXPECT_NE(visit.world.screenText().find(std::string(25, '*')), std::string::npos);
}

TEST_P(WrittenNumberVisit, VoiceAnswerLocksTheNumberOut) {
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady}, {DialOutcome::Voice}), 10);
  EXPECT_EQ(visit.logEntries(), (std::vector<std::string>{
                                    "! ABORTED - John Caller at 1234567",
                                    "  ERROR: Voice Connection - 5551234567",
                                }));
  const std::string bad = visit.readFile("bad.num");
  // Ten digits with CR and LF make 12 characters. Only the end is compared, since other lines may
  // stand before the new entry.
  EXPECT_EQ(bad.substr(bad.size() - 12), "5551234567\r\n");

  // A later visit by the same caller, given the file the first one left, must be refused before
  // any dialling.
  sim::Visit next;
  next.writeConfig(kBaseConfig);
  next.writeCaller(caller);
  next.world.modem.setCallerScript({kPickFirst});
  next.writeFile("bad.num", bad);
  EXPECT_EQ(next.run(), 11);
}

TEST_P(WrittenNumberVisit, BadNumberEndsWithEleven) {
  // The entry lacks the area code but must still flag 5551234567.
  visit.writeFile("bad.num", "1234567\r\n");
  EXPECT_EQ(run({kPickFirst}), 11);
  EXPECT_EQ(visit.logEntries(), (std::vector<std::string>{
                                    "! ABORTED - John Caller at 5551234567",
                                    "  ERROR: Bad Number Detection",
                                }));
  EXPECT_NE(seen().find("\r\nYour number has been flagged as a BAD number...\r\n"),
            std::string::npos);
}

TEST_P(WrittenNumberVisit, LocalCallerIsUpgradedButNotStored) {
  callFromTheConsole();
  // The keyboard script types SECRET where the remote caller types secret, and both must verify.
  visit.world.setSysopScript(kLocalCallerVerifies);
  EXPECT_EQ(visit.run(), 0);
  EXPECT_EQ(recordOnDisk().securityLevel(), 50);
  // storeNumber returns early for a local caller, while the record upgrade goes ahead.
  EXPECT_EQ(visit.readFile("phone.dir").size(), 0u);
  EXPECT_EQ(visit.logEntries(),
            std::vector<std::string>{"+ User Validated - John Caller at 1234567"});
}

// All four spellings hold the digits 5551234567, so every test above must give the same result for
// each.
INSTANTIATE_TEST_SUITE_P(DataPhones, WrittenNumberVisit,
                         ::testing::Values("555-123-4567", "(555)1234567", "555 123 4567",
                                           "5551234567"));

}  // namespace
