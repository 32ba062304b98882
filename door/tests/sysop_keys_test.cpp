// The sysop's hot keys in whole visits: chat, the command interpreter and
// the twit, pressed by a scripted sysop at the local keyboard.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "door/tests/visit_fixture.h"

namespace {

using namespace visit_fixture;
using platform::keys::kEnter;
using platform::keys::kEscape;
using platform::keys::kF1;
using platform::keys::kF10;
using platform::keys::kF2;

const std::string kChatOpens = "\r\nHere's Sam Sysop\r\n";
const std::string kChatCloses = "\f\r\n\r\nReturning you to Tessaly - Hit <ENTER> to continue!\r\n";

// Lets the tests play the sysop: each step waits for a text on the screen and then presses its
// keys, with an optional callback and an optional condition after them.
class SysopKeysTest : public VisitTest {
 protected:
  void sysop(std::vector<sim::SysopStep> steps) { visit.world.setSysopScript(std::move(steps)); }
  // The sysop types once the line has caught up with the screen: keys
  // that wait together at the keyboard leave only the last.
  std::function<bool()> lineIdle() {
    // The condition reads the modem of this fixture's visit each time it is asked, so it must not
    // be used after the fixture is gone.
    return [this] { return visit.world.modem.transmitterEmpty(); };
  }
};

// The key is pressed before the visit starts, and must be dropped and not kept for the first menu.
TEST_F(SysopKeysTest, F1DuringStartUpStartsNoChat) {
  visit.world.keyboard.press(kF1);
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady, kPassword}, {DialOutcome::Connect}), 0);
  EXPECT_EQ(count(seen(), kChatOpens), 0u);
}

// The caller's own escape ends the chat. The 1 sent after the closing text still answers the menu
// that the chat interrupted.
TEST_F(SysopKeysTest, F1AtTheMenuChatsAndTheMenuInputGoesOn) {
  sysop({{"Option: <1,A,E>: ", {kF1}}});
  EXPECT_EQ(run({{kChatOpens, "hello\x1b"}, {kChatCloses, "1\r"}, kLocalCall, kReady, kPassword},
                {DialOutcome::Connect}),
            0);
  EXPECT_NE(seen().find(kChatOpens + "hello\x1b" + kChatCloses), std::string::npos);
}

TEST_F(SysopKeysTest, SysopKeysReachTheCallerWithABareEnter) {
  sysop({{"Option: <1,A,E>: ", {kF1}},
         {"Press <ESC> to exit chat mode!", {'h', 'i', kEnter, kEscape}, nullptr, lineIdle()}});
  EXPECT_EQ(run({{kChatCloses, "a\r"}}), 5);
  // The sysop's Enter arrives as a carriage return without a line feed, and the escape that ends
  // the chat is sent too.
  EXPECT_NE(seen().find(kChatOpens + "hi\r\x1b" + kChatCloses), std::string::npos);
}

TEST_F(SysopKeysTest, F1AtThePasswordChatsUnmaskedThenMasksAgain) {
  sysop({{"password carefully: ", {kF1}}});
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady, {kChatOpens, "ok\x1b"}, {kChatCloses, "secret\r"}},
                {DialOutcome::Connect}),
            0);
  // The seven stars match the seven characters of secret and its Enter; the chat text before them
  // stays readable.
  EXPECT_NE(seen().find(kChatOpens + "ok\x1b" + kChatCloses + "*******"), std::string::npos);
}

// A key does not interrupt its own handler, so the second chat may open only after the first has
// closed.
TEST_F(SysopKeysTest, F1InsideTheChatIsTakenAfterItEnds) {
  sysop({{"Option: <1,A,E>: ", {kF1}}, {"Press <ESC> to exit chat mode!", {kF1, kEscape}}});
  EXPECT_EQ(run({{kChatCloses, ""}, {kChatOpens, "\x1b"}, {kChatCloses, "a\r"}}), 5);
  EXPECT_EQ(count(seen(), kChatOpens), 2u);
}

// F10 is another key and therefore acts inside the running chat. It ends the visit with 14 and
// drops the carrier. No number was picked yet, so the log entry names none.
TEST_F(SysopKeysTest, F10InsideTheChatTwitsTheCaller) {
  sysop({{"Option: <1,A,E>: ", {kF1}}, {"Press <ESC> to exit chat mode!", {kF10}}});
  EXPECT_EQ(run({}), 14);
  EXPECT_EQ(recordOnDisk().securityLevel(), 0);
  EXPECT_EQ(visit.logEntries(), std::vector<std::string>{"! Twitted User John Caller"});
  EXPECT_NE(seen().find("\r\nSYS ERROR - disconnecting . . .\r\n"), std::string::npos);
  EXPECT_FALSE(visit.world.modem.carrier());
}

// The key comes while the upgrade is being written. Time limit and flags stay upgraded, only the
// level falls to 0, and the validation is logged before the twit.
TEST_F(SysopKeysTest, F10AfterTheUpgradeKeepsItButZeroesTheLevel) {
  sysop({{"Updating EXITINFO.BBS...", {kF10}}});
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady, kPassword}, {DialOutcome::Connect}), 14);
  bbsfiles::ExitInfoRecord record = recordOnDisk();
  EXPECT_EQ(record.securityLevel(), 0);
  EXPECT_EQ(record.timeLimit(), 120);
  EXPECT_EQ(record.flagSet(0), 0x0D);
  EXPECT_EQ(visit.logEntries(),
            (std::vector<std::string>{"+ User Validated - John Caller at 1234567",
                                      "! Twitted User John Caller at 1234567"}));
}

// Makes a file unwritable even for root while it lives.
class Immutable {
 public:
  explicit Immutable(const std::string& path) : fd_(open(path.c_str(), O_RDONLY)) {
    int flags = 0;
    // The steps run left to right and stop at the first failure, so set_ is true only if the flag
    // was really written. The present flags are read first because the call replaces them all.
    set_ = fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags |= FS_IMMUTABLE_FL, ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0);
  }
  // The flag has to be cleared again, since an immutable file cannot be deleted. Only that bit is
  // removed, and only if this object set it.
  ~Immutable() {
    int flags = 0;
    if (set_ && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) close(fd_);
  }
  bool set() const { return set_; }

 private:
  // Owned by this object and closed in its destructor, so an Immutable must not be copied.
  int fd_;
  bool set_ = false;
};

// A record that cannot be written back ends the run as a missing file
// does, and no twit is logged. (With nothing to upgrade, the record is not
// tried for writing before the caller is served.)
TEST_F(SysopKeysTest, TwitThatCannotWriteTheRecordAborts) {
  std::vector<std::string> lines;
  for (const std::string& line : kBaseConfig) {
    if (!line.starts_with("SECLEVEL") && !line.starts_with("AFLAG")) lines.push_back(line);
  }
  visit.writeConfig(lines);
  // As a local of the test it is destroyed before the fixture, also when the test is skipped, so
  // the file is writable again by the time the visit goes away.
  Immutable locked(visit.dir() + "/exitinfo.bbs");
  if (!locked.set()) GTEST_SKIP() << "this file system cannot make a file immutable";
  sysop({{"Select a Phone Number or Option: ", {kF10}}});
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(visit.logEntries(),
            (std::vector<std::string>{"! ABORTED - ", "  ERROR: exitinfo.bbs"}));
  // The caller still gets the disconnect message although the record could not be written.
  EXPECT_NE(seen().find("SYS ERROR - disconnecting"), std::string::npos);
  EXPECT_EQ(visit.reasons(),
            std::vector<std::string>{"EXITINFOPATH exitinfo.bbs: operation not permitted (tried "
                                     "exitinfo.bbs)"});
}

TEST_F(SysopKeysTest, ChatWithALocalCallerIsRefused) {
  // Caller and sysop share the keyboard here, so the A that leaves the menu comes from the sysop's
  // script and no caller script is set.
  callFromTheConsole();
  sysop({{"Option: <1,A,E>: ", {kF1}}, {"Talking to yourself again??", {'A', kEnter}}});
  EXPECT_EQ(visit.run(), 5);
  EXPECT_EQ(visit.world.screen.visiblePage(), 0);
}

TEST_F(SysopKeysTest, DosShellRunsComspecAndGivesTheScreenBack) {
  withConfig({"DISPLAY DIRECT"});
  visit.world.environment.push_back("COMSPEC=/bin/true");
  platform::TextScreen atShell, afterShell;
  std::string shellScreen;
  // Copies the screen while the shell is running. The copies are captured by reference and must
  // outlive the run.
  visit.world.setOnShell([&] {
    atShell = visit.world.screen;
    shellScreen = visit.world.screenText();
  });
  sysop(
      {{"Option: <1,A,E>: ", {kF2}},
       {"Option: <1,A,E>: ", {'A', kEnter}, [&] { afterShell = visit.world.screen; }, lineIdle()}});
  EXPECT_EQ(run({}), 5);
  // The path from COMSPEC is expected in upper case.
  EXPECT_EQ(visit.world.shellRuns(), std::vector<std::string>{"/BIN/TRUE"});
  // The shell works on page 1 while the menu waits on page 0, so the menu's cells and cursor must
  // come back unchanged.
  EXPECT_EQ(atShell.visiblePage(), 1);
  EXPECT_NE(shellScreen.find(std::string(80, ' ') + "\nType  EXIT\x11\xBE  to return to Tessaly!"),
            std::string::npos);
  EXPECT_EQ(afterShell.visiblePage(), 0);
  EXPECT_EQ(afterShell.cursorOf(0), atShell.cursorOf(0));
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(afterShell.cell(0, row, col), atShell.cell(0, row, col)) << row << "," << col;
    }
  }
}

}  // namespace
