// Who else may use a tty line, with a pseudo-terminal standing in for the
// device: the UUCP lock of another program under each name it may give
// the line, its flock, the lock of an ancestor, a stale one, the door's
// own under every name and removed at every ending, the line held
// exclusively while open, the line given back as found when it is let go
// and when a signal ends the door, and the system console refused.
#include "platform/serial/line_lock.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>

#include "platform/clock.h"
#include "platform/fossil_driver.h"
#include "platform/keyboard.h"
#include "platform/serial/tests/tty_rig.h"
#include "platform/tests/child_process.h"
#include "platform/text_screen.h"

namespace platform {
namespace {

using testing::ChildProcess;
using testing::deviceLine;
using testing::PtyPair;
using testing::ScratchPlaces;

// A lock file's contents as UUCP programs write them.
std::string lockText(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

// A process that lives until the test ends, and is no ancestor of it;
// it does first what it is given to do.
class OtherProcess {
 public:
  explicit OtherProcess(const std::function<void()>& first = [] {}) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    child_.emplace([&] {
      first();
      [[maybe_unused]] ssize_t told = ::write(ready[1], "r", 1);
      ::pause();
      return 0;
    });
    char done = 0;
    EXPECT_EQ(::read(ready[0], &done, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
  }
  pid_t pid() const { return child_->pid(); }

 private:
  std::optional<ChildProcess> child_;
};

// The PID of a process that has ended and been reaped.
pid_t goneProcess() {
  ChildProcess child([] { return 0; });
  const pid_t pid = child.pid();
  child.wait();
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

// The names peers give a line: the kernel's, the path below /dev with "/"
// as "_" (minicom, ser2net) and its last part (cu), for the path given and
// for each stable link to the same device; whatever name the door is
// given, the same set.
TEST_F(LineLockTest, ALineIsLockedUnderEveryNameAPeerGivesIt) {
  EXPECT_EQ(lockName("/dev/ttyS0"), "ttyS0");
  EXPECT_EQ(lockName(pty.slavePath()), "pts_" + pty.slavePath().substr(9));
  EXPECT_EQ(lockNames("/dev/serial/by-id/usb-Modem-if00", scratch.places()),
            (std::vector<std::string>{"serial_by-id_usb-Modem-if00", "usb-Modem-if00"}));
  const std::string link = scratch.linkDirectory() + "/usb-Modem-if00";
  std::filesystem::create_symlink(pty.slavePath(), link);
  std::filesystem::create_symlink("/dev/null", scratch.linkDirectory() + "/usb-Other-if00");
  const std::vector<std::string> names{lockName(pty.slavePath()), pty.slavePath().substr(9),
                                       "usb-Modem-if00"};
  EXPECT_EQ(lockNames(pty.slavePath(), scratch.places()), names);
  EXPECT_EQ(lockNames(link, scratch.places()), names);
  EXPECT_EQ(lockName(link), lockName(pty.slavePath()));
}

// Both ways, whichever name each side gives the line: a lock file of a
// peer under any of the line's names, or its flock on the device, refuses
// the door, naming the peer; the door's own locks refuse each peer.
TEST_F(LineLockTest, PeersAndTheDoorKeepEachOtherOffTheLine) {
  const std::string link = scratch.linkDirectory() + "/usb-Modem-if00";
  std::filesystem::create_symlink(pty.slavePath(), link);
  const std::string kernel = lockName(pty.slavePath());
  const std::string cu = pty.slavePath().substr(9);
  auto flockHolder = [&] {
    return OtherProcess([&] {
      int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ::_exit(1);
    });
  };
  for (const std::string& given : {pty.slavePath(), link}) {
    SCOPED_TRACE(given);
    for (const std::string& name : {kernel, cu, std::string("usb-Modem-if00")}) {
      SCOPED_TRACE(name);
      OtherProcess peer;
      const std::string file = scratch.lockDirectory() + "/LCK.." + name;
      std::ofstream(file) << lockText(peer.pid());
      TtyLine line(given, std::make_unique<testing::StandInModemLines>(), scratch.places());
      EXPECT_FALSE(line.open());
      EXPECT_EQ(line.health().why(), given + " is in use by process " + std::to_string(peer.pid()) +
                                         " (lock file " + file + ")");
      std::filesystem::remove(file);
      EXPECT_TRUE(std::filesystem::is_empty(scratch.lockDirectory())) << "none of the door's";
    }
    {
      OtherProcess peer = flockHolder();
      TtyLine line(given, std::make_unique<testing::StandInModemLines>(), scratch.places());
      EXPECT_FALSE(line.open());
      EXPECT_EQ(line.health().why(), given + " is in use by process " + std::to_string(peer.pid()) +
                                         " (it holds the device with flock)");
      EXPECT_TRUE(std::filesystem::is_empty(scratch.lockDirectory()));
    }
    TtyLine door(given, std::make_unique<testing::StandInModemLines>(), scratch.places());
    ASSERT_TRUE(door.open());
    for (const std::string& name : {kernel, cu, std::string("usb-Modem-if00")}) {
      std::ifstream in(scratch.lockDirectory() + "/LCK.." + name);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), lockText(::getpid())) << name;
    }
    // As picocom and tio do it; without root the exclusive mode refuses
    // the open already.
    int peer = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_TRUE(peer < 0 ? errno == EBUSY : ::flock(peer, LOCK_EX | LOCK_NB) != 0);
    if (peer >= 0) ::close(peer);
    door.close();
    EXPECT_TRUE(std::filesystem::is_empty(scratch.lockDirectory()));
  }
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
    EXPECT_EQ(tty->open().done(), c.opens) << c.name;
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
  EXPECT_EQ(tty->health().why(), pty.slavePath() + " is in use by process " +
                                     std::to_string(other.pid()) + " (lock file " + lockFile() +
                                     ")");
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

// A signal at any moment of the line's life, while the BBS keeps the
// line open as well: the settings as found, no exclusive mode, no lock
// left, and then the signal's own ending, through the handler that was
// there before where there was one.
TEST_F(LineLockTest, ASignalGivesTheLineBackAsFound) {
  int bbs = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(bbs, 0);
  termios found{};
  ASSERT_EQ(::tcgetattr(bbs, &found), 0);
  found.c_lflag |= ICANON | ECHO;
  found.c_cflag &= ~HUPCL;
  ::cfsetspeed(&found, B1200);
  ASSERT_EQ(::tcsetattr(bbs, TCSANOW, &found), 0);
  ASSERT_EQ(::tcgetattr(bbs, &found), 0);
  std::mt19937 random(::getpid());
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    for (int run = 0; run < 8; ++run) {
      SCOPED_TRACE(::testing::Message() << "signal " << sig << ", run " << run);
      const bool chained = run % 2 == 1;
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      ChildProcess door([&]() -> int {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (chained) ::signal(sig, [](int s) { ::_exit(100 + s); });
        auto tty = line();
        const bool opened = tty->open().done();
        [[maybe_unused]] ssize_t told = ::write(ready[1], opened ? "y" : "n", 1);
        for (std::uint32_t rate = 19200;; rate = rate == 19200 ? 2400 : 19200) {
          tty->setRate(rate);
          tty->close();
          (void)tty->open();
        }
      });
      char opened = 0;
      ASSERT_EQ(::read(ready[0], &opened, 1), 1);
      EXPECT_EQ(opened, 'y');
      ::usleep(std::uniform_int_distribution<int>(0, 3000)(random));
      door.signal(sig);
      const int status = door.wait();
      ASSERT_NE(status, -1);
      if (chained) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 100 + sig) << status;
      } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      }
      termios after{};
      ASSERT_EQ(::tcgetattr(bbs, &after), 0);
      EXPECT_EQ(after.c_lflag, found.c_lflag);
      EXPECT_EQ(after.c_iflag, found.c_iflag);
      EXPECT_EQ(after.c_cflag, found.c_cflag);
      EXPECT_EQ(::cfgetospeed(&after), static_cast<speed_t>(B1200));
      int exclusive = -1;
      ASSERT_EQ(::ioctl(bbs, TIOCGEXCL, &exclusive), 0);
      EXPECT_EQ(exclusive, 0);
      EXPECT_TRUE(std::filesystem::is_empty(scratch.lockDirectory()));
      ::close(ready[0]);
      ::close(ready[1]);
    }
  }
  ::close(bbs);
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
  EXPECT_EQ(tty->open().done(), ::geteuid() == 0);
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
  EXPECT_EQ(tty->health().why(), pty.slavePath() + ": is the system console (named in " +
                                     scratch.places().consoleList +
                                     "): the BBS dialogue would go to the console");
  EXPECT_FALSE(lockThere());
  scratch.setConsoles("tty0\n");
  EXPECT_FALSE(isSystemConsole(pty.slavePath(), scratch.places()));
}

}  // namespace
}  // namespace platform
