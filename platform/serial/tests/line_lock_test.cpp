// Who else may use a tty line, with a pseudo-terminal standing in for the
// device: the UUCP lock of another program, of an ancestor, a stale one,
// the door's own removed at every ending (a SIGTERM too), the line held
// exclusively while open, the settings put back when it is let go, and the
// system console refused.
#include "platform/serial/line_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "platform/clock.h"
#include "platform/fossil_driver.h"
#include "platform/keyboard.h"
#include "platform/serial/tests/tty_rig.h"
#include "platform/text_screen.h"

namespace platform {
namespace {

using testing::deviceLine;
using testing::PtyPair;
using testing::ScratchPlaces;

// A lock file's contents as UUCP programs write them.
std::string lockText(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

// A process that lives until the test ends, and is no ancestor of it.
class OtherProcess {
 public:
  OtherProcess() {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  ~OtherProcess() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

// The PID of a process that has ended and been reaped.
pid_t goneProcess() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

class LineLockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(pty.slavePath().empty()); }
  std::string lockFile() const {
    return scratch.lockDirectory() + "/LCK.." + lockName(pty.slavePath());
  }
  std::string readLock() const {
    std::ifstream in(lockFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  bool lockThere() const { return std::filesystem::exists(lockFile()); }
  void writeLock(const std::string& text) const { std::ofstream(lockFile()) << text; }
  std::unique_ptr<TtyLine> line() const { return deviceLine(pty, nullptr, scratch.places()); }

  PtyPair pty;
  ScratchPlaces scratch;
};

TEST_F(LineLockTest, TheLockIsNamedAfterTheDeviceBelowDev) {
  EXPECT_EQ(lockName("/dev/ttyS0"), "ttyS0");
  EXPECT_EQ(lockName(pty.slavePath()), "pts_" + pty.slavePath().substr(9));
  const std::string link = scratch.lockDirectory() + "/by-id-link";
  std::filesystem::create_symlink(pty.slavePath(), link);
  EXPECT_EQ(lockName(link), lockName(pty.slavePath()));
}

// What a lock found at open does, and what is there once the line is let
// go: only a lock this process made goes.
TEST_F(LineLockTest, TheLockFoundDecides) {
  OtherProcess other;
  struct Case {
    const char* name;
    std::string found;  // empty: no lock file
    bool opens;
    std::string after;  // the lock file after open, empty: none
  };
  const std::string own = lockText(::getpid());
  const Case cases[] = {
      {"none", "", true, own},
      {"live other process", lockText(other.pid()), false, lockText(other.pid())},
      {"live ancestor", lockText(::getppid()), true, lockText(::getppid())},
      {"stale", lockText(goneProcess()), true, own},
      {"no PID in it", "\n", true, own},
  };
  for (const Case& c : cases) {
    if (!c.found.empty()) writeLock(c.found);
    auto tty = line();
    EXPECT_EQ(tty->open(), c.opens) << c.name;
    EXPECT_EQ(readLock(), c.after) << c.name;
    tty->close();
    EXPECT_EQ(readLock(), c.after == own ? "" : c.after) << c.name;
    std::filesystem::remove(lockFile());
  }
}

TEST_F(LineLockTest, ALiveOtherProcessRefusesThePortAndIsNamed) {
  OtherProcess other;
  writeLock(lockText(other.pid()));
  auto tty = line();
  EXPECT_FALSE(tty->open());
  EXPECT_EQ(tty->problem(), pty.slavePath() + " is in use by process " +
                                std::to_string(other.pid()) + " (lock file " + lockFile() + ")");
}

// The first of the lock directories that exists holds the lock.
TEST_F(LineLockTest, TheFirstLockDirectoryThatExistsIsUsed) {
  LinePlaces places = scratch.places();
  places.lockDirectories.insert(places.lockDirectories.begin(), "/nonexistent/lock");
  auto tty = deviceLine(pty, nullptr, places);
  ASSERT_TRUE(tty->open());
  EXPECT_EQ(readLock(), lockText(::getpid()));
}

// Every way the door lets the line go: close, the line's end without a
// close, an open that fails after the lock was made, and the FOSSIL
// driver's de-initialise.
TEST_F(LineLockTest, TheOwnLockGoesAtEveryEnding) {
  {
    auto tty = line();
    ASSERT_TRUE(tty->open());
    ASSERT_TRUE(lockThere());
  }
  EXPECT_FALSE(lockThere()) << "after the line's end";

  testing::StandInModemLines* modem = nullptr;
  auto refused = deviceLine(pty, &modem, scratch.places());
  modem->error_ = ENOTTY;
  EXPECT_FALSE(refused->open());
  EXPECT_FALSE(lockThere()) << "after a refused open";

  Keyboard keyboard;
  TextScreen screen;
  VirtualClock clock;
  LineFossil fossil([&](int) { return line(); }, keyboard, screen, clock);
  ASSERT_EQ(fossil.call(0x0400, 0), fossil::kInitialised);
  ASSERT_TRUE(lockThere());
  fossil.call(0x0500, 0);
  EXPECT_FALSE(lockThere()) << "after function 05h";
}

TEST_F(LineLockTest, SigtermRemovesTheOwnLock) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t door = ::fork();
  if (door == 0) {
    auto tty = line();
    bool opened = tty->open();
    [[maybe_unused]] ssize_t told = ::write(ready[1], opened ? "y" : "n", 1);
    ::pause();
    ::_exit(0);
  }
  char opened = 0;
  ASSERT_EQ(::read(ready[0], &opened, 1), 1);
  EXPECT_EQ(opened, 'y');
  EXPECT_EQ(readLock(), lockText(door));
  ::kill(door, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(door, &status, 0), door);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(lockThere());
  ::close(ready[0]);
  ::close(ready[1]);
}

// TIOCEXCL: no further open of the device while the line is held (root
// may still open it, so then the flag itself is asked).
TEST_F(LineLockTest, TheDeviceIsExclusiveWhileHeld) {
  auto exclusive = [&] {
    int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == EBUSY ? 1 : -1;
    int flag = -1;
    ::ioctl(fd, TIOCGEXCL, &flag);
    ::close(fd);
    return flag;
  };
  auto tty = line();
  ASSERT_TRUE(tty->open());
  EXPECT_EQ(exclusive(), 1);
  tty->close();
  EXPECT_EQ(exclusive(), 0);
  // A program that holds the device exclusively itself keeps it so (only
  // root may open it then).
  int other = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_EQ(::ioctl(other, TIOCEXCL), 0);
  EXPECT_EQ(tty->open(), ::geteuid() == 0);
  tty->close();
  EXPECT_EQ(exclusive(), 1);
  ::close(other);
}

// The line as another program left it: cooked, echoing, 1200 bits/s. The
// door makes it raw and sets its own rate through the FOSSIL driver; once
// the driver lets it go all is back but the hang-up on close, which stays
// off so that closing never hangs up.
TEST_F(LineLockTest, TheSettingsFoundAreBackOnceTheDoorLetsTheLineGo) {
  int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios found{};
  ASSERT_EQ(::tcgetattr(fd, &found), 0);
  found.c_lflag |= ICANON | ECHO | ISIG;
  found.c_iflag |= ICRNL | IXON;
  found.c_cflag |= HUPCL;
  ::cfsetspeed(&found, B1200);
  ASSERT_EQ(::tcsetattr(fd, TCSANOW, &found), 0);
  ASSERT_EQ(::tcgetattr(fd, &found), 0);

  Keyboard keyboard;
  TextScreen screen;
  VirtualClock clock;
  LineFossil fossil([&](int) { return line(); }, keyboard, screen, clock);
  ASSERT_EQ(fossil.call(0x0400, 0), fossil::kInitialised);
  fossil.call(0x0003, 0);  // 19200 bits/s, 8N1
  termios held = pty.slaveSettings();
  EXPECT_NE(held.c_lflag, found.c_lflag);
  EXPECT_EQ(::cfgetospeed(&held), static_cast<speed_t>(B19200));
  fossil.call(0x0500, 0);

  termios after = pty.slaveSettings();
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(after.c_iflag, found.c_iflag);
  EXPECT_EQ(after.c_oflag, found.c_oflag);
  EXPECT_EQ(after.c_cflag, found.c_cflag & ~HUPCL);
  EXPECT_EQ(::cfgetospeed(&after), static_cast<speed_t>(B1200));
  EXPECT_EQ(std::vector<cc_t>(after.c_cc, after.c_cc + NCCS),
            std::vector<cc_t>(found.c_cc, found.c_cc + NCCS));
  ::close(fd);
}

// The kernel's messages and a login share the console: it is refused
// before anything is locked or opened.
TEST_F(LineLockTest, TheSystemConsoleIsRefused) {
  scratch.setConsoles("tty0 " + lockName(pty.slavePath()) + "\n");
  EXPECT_TRUE(isSystemConsole(pty.slavePath(), scratch.places()));
  auto tty = line();
  EXPECT_FALSE(tty->open());
  EXPECT_EQ(tty->problem(), pty.slavePath() + ": is the system console (named in " +
                                scratch.places().consoleList +
                                "): the BBS dialogue would go to the console");
  EXPECT_FALSE(lockThere());
  scratch.setConsoles("tty0\n");
  EXPECT_FALSE(isSystemConsole(pty.slavePath(), scratch.places()));
}

}  // namespace
}  // namespace platform
