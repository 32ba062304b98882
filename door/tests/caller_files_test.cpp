// Whole visits with the caller's files as real set-ups leave them: the
// RemoteAccess 2.x record, and the number stored before the caller is
// upgraded, once across nodes.
#include <filesystem>
#include <optional>

#include "bbsfiles/phone_directory.h"
#include "door/tests/visit_fixture.h"
#include "platform/file.h"
#include "platform/tests/file_size_limit.h"

namespace {

using namespace visit_fixture;
using platform::keys::kF10;

class RemoteAccess2Test : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    caller.layout = &bbsfiles::kRemoteAccess2;
    visit.writeCaller(caller);
    before = visit.readFile("exitinfo.bbs");
    ASSERT_EQ(before.size(), 2363u);
  }
  // The record on disk differs from the one the BBS left only at these
  // offsets.
  void expectOnlyChanged(const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
    const std::string after = visit.readFile("exitinfo.bbs");
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      bool changed = false;
      for (const auto& [from, width] : ranges) changed = changed || (i >= from && i < from + width);
      if (!changed) {
        ASSERT_EQ(after[i], before[i]) << "byte " << i;
      }
    }
  }

  std::string before;
};

TEST_F(RemoteAccess2Test, OfferedVerifiedAndUpgradedAtItsOwnOffsets) {
  // The 1.x password offset holds the BBS's bytes: only the 2.x field
  // lets "secret" in, after a wrong first try.
  EXPECT_EQ(
      run({kPickFirst, kLocalCall, kReady, kWrongPassword, kPassword}, {DialOutcome::Connect}), 0);
  EXPECT_NE(seen().find("<1> 5551234567"), std::string::npos);
  EXPECT_NE(seen().find("Hello John Caller..."), std::string::npos);
  bbsfiles::ExitInfoRecord record = recordOnDisk();
  EXPECT_TRUE(record.remoteAccess2());
  EXPECT_EQ(record.securityLevel(), 50);
  EXPECT_EQ(record.timeLimit(), 120);
  EXPECT_EQ(record.flagSet(0), 0x0D);
  expectOnlyChanged({{677, 1}, {691, 2}, {1293, 2}});

  const std::string directory = visit.readFile("phone.dir");
  ASSERT_EQ(directory.size(), 60u);
  EXPECT_EQ(directory.substr(0, 12), "5551234567  ");
  EXPECT_EQ(directory.substr(12, 36), before.substr(241, 36));       // the name field
  EXPECT_EQ(directory.substr(56, 4), std::string("\x2a\0\0\0", 4));  // record number 42
}

// A writer that pads or appends: the file is still read by the 2.x
// offsets, and what follows the record stays as it was.
TEST_F(RemoteAccess2Test, ALongerFileIsReadAsTwoXAndKeepsWhatFollows) {
  before += std::string(4096 - before.size(), '\xA5');
  visit.writeFile("exitinfo.bbs", before);
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady, kPassword}, {DialOutcome::Connect}), 0);
  EXPECT_EQ(recordOnDisk().securityLevel(), 50);
  expectOnlyChanged({{677, 1}, {691, 2}, {1293, 2}});
}

TEST_F(RemoteAccess2Test, EditPhoneTwoStoresFifteenCharacters) {
  withConfig({"EDITPHONE 2"});
  EXPECT_EQ(run(typingANewNumber("(555) 123-45-67"), {DialOutcome::Connect}), 0);
  bbsfiles::ExitInfoRecord record = recordOnDisk();
  EXPECT_EQ(record.dataPhone(), "(555) 123-45-67");
  EXPECT_EQ(record.bytes()[628], 15);
  expectOnlyChanged({{628, 16}, {677, 1}, {691, 2}, {1293, 2}});
  EXPECT_EQ(visit.readFile("phone.dir").substr(0, 12), "5551234567  ");
}

TEST_F(RemoteAccess2Test, TwitZeroesItsSecurityLevel) {
  visit.world.setSysopScript({{"Select a Phone Number or Option: ", {kF10}}});
  EXPECT_EQ(run({}), 14);
  EXPECT_EQ(recordOnDisk().securityLevel(), 0);
  expectOnlyChanged({{691, 2}});
}

// RA 2.0x keeps only a CRC of the password: an empty plain field must not
// let Enter in. The run ends like a missing file, before anyone is called.
TEST_F(RemoteAccess2Test, WithoutAPlainPasswordTheRunEndsBeforeTheCallBack) {
  caller.password = "";
  visit.writeCaller(caller);
  EXPECT_EQ(
      run({kPickFirst, kLocalCall, kReady, {"password carefully: ", "\r"}}, {DialOutcome::Connect}),
      1);
  EXPECT_EQ(visit.logEntries(),
            (std::vector<std::string>{"! ABORTED - ", "  ERROR: exitinfo.bbs"}));
  EXPECT_NE(visit.world.localOutput().find("Could not open exitinfo.bbs - aborting run."),
            std::string::npos);
  EXPECT_EQ(seen().find("Select a Phone Number"), std::string::npos);
  for (const std::string& command : visit.world.modem.commands()) {
    EXPECT_FALSE(command.starts_with("ATD")) << command;
  }
  EXPECT_EQ(visit.reasons(),
            std::vector<std::string>{
                "EXITINFOPATH exitinfo.bbs: a RemoteAccess 2.x record with an empty plain "
                "password (RA 2.0x keeps only a CRC of it), so the caller's password cannot be "
                "checked (tried exitinfo.bbs)"});
}

std::string storedRecord(const std::string& number) {
  bbsfiles::PhoneDirRecord record =
      bbsfiles::PhoneDirRecord::prepare(number, sim::makeCallerRecord({}), "12-19-26");
  return {record.bytes().begin(), record.bytes().end()};
}

// The caller hangs up at the last key, after the upgrade: the number is
// stored all the same, so the upgrade and the directory agree, and the log
// tells of the verification before the lost carrier.
TEST_F(VisitTest, HangUpAtHitAnyKeyKeepsTheUpgradeAndTheStoredNumber) {
  withConfig({"HITANYKEY YES"});
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady, kPassword, {"Hit Any Key...", "", true}},
                {DialOutcome::Connect}),
            9);
  EXPECT_EQ(recordOnDisk().securityLevel(), 50);
  const std::string directory = visit.readFile("phone.dir");
  ASSERT_EQ(directory.size(), 60u);
  EXPECT_EQ(directory.substr(0, 12), "5551234567  ");
  EXPECT_EQ(visit.logEntries(),
            (std::vector<std::string>{"+ User Validated - John Caller at 1234567",
                                      "! Lost Carrier John Caller at 1234567"}));
}

// Another node stored the same number while this caller was being called
// back: the store finds it under the lock, and the visit ends as a
// duplicate, with nothing upgraded and nothing stored twice, and no
// welcome said first.
TEST_F(VisitTest, ANumberStoredElsewhereSinceTheScanEndsAsADuplicate) {
  const std::string theirs = storedRecord("(555)1234567");
  visit.world.setSysopScript({{"Please enter your password carefully: ", {}, [&] {
                                 visit.writeFile("phone.dir", theirs);
                               }}});
  const std::string record = visit.readFile("exitinfo.bbs");
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady, kPassword}, {DialOutcome::Connect}), 4);
  EXPECT_EQ(visit.logEntries(), std::vector<std::string>{"# Phone Dupe - John Caller at 1234567"});
  EXPECT_EQ(visit.readFile("exitinfo.bbs"), record);
  EXPECT_EQ(visit.readFile("phone.dir"), theirs);
  EXPECT_EQ(seen().find("Welcome aboard!\r\n"), std::string::npos);
  EXPECT_NE(seen().find("\r\nThis Phone Number is already in use."), std::string::npos);
}

// The disk fills up while the caller is called back: the store writes 16
// bytes of the record and no more. The run ends like a file that cannot be
// used, the directory is back at its old length, the caller keeps the old
// record, and the next visit is verified and stored.
TEST_F(VisitTest, AStoreOnAFullDiskLeavesTheDirectoryWholeAndTheNextVisitPasses) {
  std::string directory;
  for (int i = 0; i < 100; ++i) directory += storedRecord("21255" + std::to_string(10000 + i));
  visit.writeFile("phone.dir", directory);
  const std::string record = visit.readFile("exitinfo.bbs");
  std::optional<platform::testing::FileSizeLimit> full;
  visit.world.setSysopScript({{"Please enter your password carefully: ", {}, [&] {
                                 full.emplace(directory.size() + 16);
                               }}});
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady, kPassword}, {DialOutcome::Connect}), 1);
  full.reset();
  EXPECT_EQ(visit.readFile("phone.dir"), directory);
  EXPECT_EQ(visit.readFile("exitinfo.bbs"), record);
  EXPECT_EQ(visit.logEntries(),
            (std::vector<std::string>{"! ABORTED - John Caller at 1234567", "  ERROR: phone.dir"}));
  EXPECT_EQ(visit.reasons(), std::vector<std::string>{"USERDIR phone.dir: " +
                                                      std::string(platform::kFileSizeLimitReached) +
                                                      " (tried phone.dir)"});

  sim::Visit next;
  next.writeFile("phone.dir", directory);
  EXPECT_EQ(runOther(next, {}), 0);
  const std::string after = next.readFile("phone.dir");
  ASSERT_EQ(after.size(), directory.size() + 60);
  EXPECT_EQ(after.substr(directory.size(), 12), "5551234567  ");
}

// A directory left ending in part of a record: the new record takes its
// place, and the sysop hears of it.
TEST_F(VisitTest, APartialRecordAtTheEndGivesWayToTheNewRecord) {
  const std::string whole = storedRecord("2125550000");
  visit.writeFile("phone.dir", whole + storedRecord("5551234567").substr(0, 16));
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady, kPassword}, {DialOutcome::Connect}), 0);
  const std::string after = visit.readFile("phone.dir");
  ASSERT_EQ(after.size(), 120u);
  EXPECT_EQ(after.substr(0, 60), whole);
  EXPECT_EQ(after.substr(60, 12), "5551234567  ");
  EXPECT_EQ(visit.reasons(),
            std::vector<std::string>{"USERDIR phone.dir: ended in a partial record of 16 bytes (a "
                                     "store cut short); the new record took its place (tried "
                                     "phone.dir)"});
}

// A NUL byte inside a file name would let the system open the name cut
// at it: such a name names no file, and the run ends before anyone is
// called, as for a file that cannot be opened.
TEST_F(VisitTest, AFileNameHoldingANulByteEndsTheRunBeforeTheCallBack) {
  using std::string_literals::operator""s;
  const std::pair<const char*, std::string> cases[] = {
      {"USERDIR", "phone.dir\0.junk"s},
      {"LOGPATH", "tessaly.log\0.junk"s},
      {"BADNUMBER", "bad.num\0.junk"s},
      {"EXITINFOPATH", "exitinfo.bbs\0.junk"s},
      {"VALIDGOODBYE", "valid.txt\0.junk"s},
      {"INVALIDGOODBYE", "invalid.txt\0"s},
      {"LDGOODBYE", "\0ld.txt"s},
  };
  for (const auto& [keyword, name] : cases) {
    SCOPED_TRACE(keyword);
    sim::Visit nul;
    EXPECT_EQ(runOther(nul, {keyword + (" " + name)}), 1);
    EXPECT_NE(nul.world.localOutput().find("Could not open " + name + " - aborting run."),
              std::string::npos);
    std::string shown = name;
    shown.replace(shown.find('\0'), 1, "<NUL>");
    ASSERT_FALSE(nul.reasons().empty());
    EXPECT_EQ(nul.reasons().front(),
              std::string(keyword) + " " + shown +
                  ": the name holds a NUL byte, so it names no file (tried " + shown + ")");
    EXPECT_EQ(nul.world.modem.transcript().find("Select a Phone Number"), std::string::npos);
    EXPECT_FALSE(nul.exists("phone.dir"));
    EXPECT_EQ(nul.exists("tessaly.log"), std::string(keyword) != "LOGPATH");
  }
}

// A flag line that cannot read the caller record ends the run at that
// line: no later flag line reads it again, no later value is looked at,
// and the sysop hears of the record once.
TEST_F(VisitTest, AFlagLineWithoutTheCallerRecordEndsTheRunAtThatLine) {
  withConfig({"EXITINFOPATH missing.bbs", "BFLAG X-NNNNNN", "CFLAG X-NNNNNN",
              "DIALPREFIX " + std::string(300, 'A')});
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(visit.logEntries(), (std::vector<std::string>{"! ABORTED - ", "  ERROR: missing.bbs"}));
  EXPECT_EQ(count(visit.world.localOutput(), "aborting run."), 1U);
  EXPECT_EQ(visit.reasons().size(), 1U);
  EXPECT_EQ(visit.reasons().front().rfind("EXITINFOPATH missing.bbs: ", 0), 0U)
      << visit.reasons().front();
}

// The upgrade cannot take the caller record's place (here a directory
// holds the new file's name since the call-back): the old record stays
// whole, the run ends as for a file that cannot be used, and the log
// tells of no upgrade.
TEST_F(VisitTest, AnUpgradeThatCannotReplaceTheRecordLeavesTheOldOne) {
  visit.world.setSysopScript({{"Please enter your password carefully: ", {}, [&] {
                                 std::filesystem::create_directory(visit.dir() +
                                                                   "/exitinfo.bbs.new");
                               }}});
  const std::string record = visit.readFile("exitinfo.bbs");
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady, kPassword}, {DialOutcome::Connect}), 1);
  EXPECT_EQ(visit.readFile("exitinfo.bbs"), record);
  EXPECT_EQ(visit.logEntries(), (std::vector<std::string>{"! ABORTED - John Caller at 1234567",
                                                          "  ERROR: exitinfo.bbs"}));
  EXPECT_EQ(visit.reasons(), std::vector<std::string>{"EXITINFOPATH exitinfo.bbs: a directory, not "
                                                      "a regular file (tried exitinfo.bbs)"});
}

// The voice lock-out is the one write to the bad-number file; when it
// cannot be made, the sysop learns which number is still open.
TEST_F(VisitTest, ALockOutThatCannotBeWrittenIsTold) {
  visit.world.setSysopScript({{"Calling John Caller", {}, [&] {
                                 std::filesystem::remove(visit.dir() + "/bad.num");
                                 std::filesystem::create_directory(visit.dir() + "/bad.num");
                               }}});
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady}, {DialOutcome::Voice}), 10);
  EXPECT_EQ(visit.reasons(),
            std::vector<std::string>{"BADNUMBER bad.num: a directory, not a regular file (tried "
                                     "bad.num): 5551234567 was not locked out"});
}

}  // namespace
