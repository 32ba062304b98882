// The termios line on a pseudo-terminal pair (the line opens the slave by
// path, the test plays the far end on the master) with the modem lines of
// a real device played by a stand-in behind the ioctl seam, a
// pseudo-terminal's own missing modem lines, and the choice of back end
// per port.
#include "platform/serial/tty_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/idler.h"
#include "platform/serial/serial_line.h"
#include "platform/serial/tests/tty_rig.h"

namespace platform {
namespace {

using testing::Bytes;
using testing::deviceLine;
using testing::eventually;
using testing::PtyPair;
using testing::StandInModemLines;
using testing::testPlaces;

Bytes everyByteValue() {
  Bytes bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

Bytes receiveAll(SerialLine& line, std::size_t count) {
  Bytes got;
  eventually([&] {
    while (auto byte = line.receive()) got.push_back(*byte);
    return got.size() >= count;
  });
  return got;
}

// What idling would wait on for a line.
WaitSet waitsOf(SerialLine& line) {
  WaitSet set;
  line.prepareWait(set);
  return set;
}

// The line's own descriptor (the first it waits on).
int deviceHandle(SerialLine& line) {
  WaitSet set = waitsOf(line);
  return set.descriptors().empty() ? -1 : set.descriptors().front().fd;
}

class TtyLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pty.slavePath().empty());
    ASSERT_TRUE(line->open());
  }
  PtyPair pty;
  StandInModemLines* modem = nullptr;
  std::unique_ptr<TtyLine> line = deviceLine(pty, &modem);
};

// A pseudo-terminal answers no modem-line ioctl: "carrier" could only mean
// the other side is still open, and a call-back would pass with nobody
// called. It is refused, with the reason for the sysop.
TEST(TtyLineOpen, RefusesADeviceWithoutModemControlLines) {
  PtyPair pty;
  TtyLine line(pty.slavePath(), deviceModemLines(), testPlaces());
  EXPECT_FALSE(line.open());
  EXPECT_EQ(line.health().why(),
            pty.slavePath() +
                ": has no modem control lines (carrier detect, DTR); a call-back "
                "cannot be verified on it");
}

TEST_F(TtyLineTest, OpensRawEightNoneOneWithoutCarrierWaitOrHangUpOnClose) {
  termios settings = pty.slaveSettings();
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | HUPCL), 0u);
  EXPECT_NE(settings.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);
}

// A port locked above the caller's rate needs the RTS/CTS flow control the
// sysop set on it (stty crtscts): the line keeps it, on or off.
TEST(TtyLineFlowControl, KeepsTheHardwareFlowControlTheDeviceHas) {
  for (bool hardware : {true, false}) {
    PtyPair pty;
    int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios settings{};
    ASSERT_EQ(::tcgetattr(fd, &settings), 0);
    settings.c_cflag = hardware ? settings.c_cflag | CRTSCTS : settings.c_cflag & ~CRTSCTS;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &settings), 0);
    std::unique_ptr<TtyLine> line = deviceLine(pty);
    ASSERT_TRUE(line->open());
    EXPECT_EQ((pty.slaveSettings().c_cflag & CRTSCTS) != 0, hardware);
    ::close(fd);
  }
}

// 00h, 0Dh, 11h/13h (XON/XOFF), 03h and FFh among them: nothing is
// translated, swallowed or taken as flow control.
TEST_F(TtyLineTest, EveryByteValueCrossesBothWays) {
  pty.write(everyByteValue());
  EXPECT_EQ(receiveAll(*line, 256), everyByteValue());

  for (std::uint8_t byte : everyByteValue()) ASSERT_TRUE(line->offer(byte));
  EXPECT_EQ(pty.read(256, line.get()), everyByteValue());
}

// The bytes of a burst are collected and reach the device together when
// the door waits (one write); nothing is sent before.
TEST_F(TtyLineTest, ABurstGoesOutWhenTheDoorWaits) {
  const std::string text = "\r\nSelect a Phone Number or Option: <1,A,E>: ";
  for (char ch : text) ASSERT_TRUE(line->offer(static_cast<std::uint8_t>(ch)));
  EXPECT_TRUE(pty.readNow().empty());
  waitsOf(*line);
  EXPECT_EQ(pty.readNow(), Bytes(text.begin(), text.end()));
}

TEST_F(TtyLineTest, PeekLeavesTheByteWaiting) {
  EXPECT_EQ(line->peek(), std::nullopt);
  pty.write({'O', 'K'});
  ASSERT_TRUE(eventually([&] { return line->peek().has_value(); }));
  EXPECT_EQ(line->peek(), 'O');
  EXPECT_EQ(line->receive(), 'O');
  EXPECT_EQ(line->peek(), 'K');
  EXPECT_EQ(line->receive(), 'K');
  EXPECT_EQ(line->receive(), std::nullopt);
}

// Both what the line has read ahead and what still waits in the kernel.
TEST_F(TtyLineTest, PurgeDropsHeldAndPendingInput) {
  pty.write({'A', 'B'});
  ASSERT_TRUE(eventually([&] { return line->peek() == 'A'; }));
  pty.write({'C', 'D'});
  ASSERT_TRUE(eventually([&] {
    int waiting = 0;
    return ::ioctl(deviceHandle(*line), FIONREAD, &waiting) == 0 && waiting == 2;
  }));
  line->purgeInput();
  EXPECT_EQ(line->peek(), std::nullopt);
  pty.write({'E'});
  EXPECT_TRUE(eventually([&] { return line->receive() == 'E'; }));
}

TEST_F(TtyLineTest, RateReachesTheDevice) {
  const std::pair<std::uint32_t, speed_t> rates[] = {
      {300, B300}, {2400, B2400}, {19200, B19200}, {38400, B38400}, {115200, B115200}};
  for (auto [bitsPerSecond, speed] : rates) {
    line->setRate(bitsPerSecond);
    termios settings = pty.slaveSettings();
    EXPECT_EQ(::cfgetospeed(&settings), speed) << bitsPerSecond;
    EXPECT_EQ(::cfgetispeed(&settings), speed) << bitsPerSecond;
  }
  line->setRate(2400);
  line->setRate(12345);
  termios settings = pty.slaveSettings();
  EXPECT_EQ(::cfgetospeed(&settings), static_cast<speed_t>(B2400));
}

TEST_F(TtyLineTest, RefusesInsteadOfBlockingWhenTheOtherSideStopsReading) {
  std::size_t taken = 0;
  while (taken < (1u << 22) && line->offer('x')) ++taken;
  EXPECT_GT(taken, 0u);
  EXPECT_LT(taken, 1u << 22) << "never refused";
  EXPECT_EQ(pty.read(taken, line.get()).size(), taken);
  EXPECT_TRUE(eventually([&] { return line->offer('y'); }));
}

// A read that finds the device hung up (here: the other side closed).
TEST_F(TtyLineTest, ADeviceThatHangsUpReadsAsNoCarrierAndSwallowsSends) {
  EXPECT_TRUE(line->carrier());
  pty.closeMaster();
  EXPECT_EQ(line->peek(), std::nullopt);
  EXPECT_FALSE(line->carrier());
  for (int i = 0; i < 100000; ++i) ASSERT_TRUE(line->offer('x'));
  EXPECT_EQ(line->receive(), std::nullopt);
  EXPECT_TRUE(line->transmitterEmpty());
  // Nothing left to wait on, and the sysop is told.
  EXPECT_TRUE(waitsOf(*line).descriptors().empty());
  EXPECT_TRUE(line->health().why().starts_with(pty.slavePath() + ": the line was lost ("))
      << line->health().why();
}

TEST_F(TtyLineTest, DtrGoesToTheModemLine) {
  line->setDtr(false);
  line->setDtr(true);
  using Change = std::pair<int, bool>;
  EXPECT_EQ(modem->changes_, (std::vector<Change>{{TIOCM_DTR, false}, {TIOCM_DTR, true}}));
}

TEST_F(TtyLineTest, CarrierFollowsCarrierDetect) {
  EXPECT_TRUE(line->carrier());
  modem->bits_ &= ~TIOCM_CAR;
  EXPECT_FALSE(line->carrier());
  modem->bits_ |= TIOCM_CAR;
  EXPECT_TRUE(line->carrier());
}

// Where the driver waits for a carrier change, a change wakes idling at
// once: a thread waits for it and makes a descriptor readable.
TEST_F(TtyLineTest, ACarrierChangeWakesIdling) {
  VirtualClock clock;
  RealIdler idler(clock, {line.get()});
  std::thread hangsUp([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    modem->setCarrier(false);
  });
  const auto start = std::chrono::steady_clock::now();
  idler.idleUntil(clock.ticks() + 200);  // eleven seconds away
  const auto took = std::chrono::steady_clock::now() - start;
  hangsUp.join();
  EXPECT_LT(took, std::chrono::seconds(3));
  EXPECT_FALSE(line->carrier());
  // The news is taken: the next wait is a wait again.
  const auto again = std::chrono::steady_clock::now();
  idler.idleUntil(clock.ticks() + 2);
  EXPECT_GE(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(100));
}

// A ring shows while the indicator is on; one that came and went while
// the door idled shows once at the next ask, from the change that woke the
// wait or from the driver's count of rings.
TEST_F(TtyLineTest, ARingShowsOnceEvenWhenItWasOverBeforeTheAsk) {
  VirtualClock clock;
  RealIdler idler(clock, {line.get()});
  EXPECT_FALSE(line->ringIndicated());
  modem->setRing(true);
  EXPECT_TRUE(line->ringIndicated());
  EXPECT_TRUE(line->ringIndicated());
  idler.idleUntil(clock.ticks() + 2);  // the change wakes it; RI is read on
  modem->setRing(false);
  EXPECT_TRUE(line->ringIndicated());
  EXPECT_FALSE(line->ringIndicated());

  modem->rings_ = 0;
  EXPECT_FALSE(line->ringIndicated());  // the count is taken
  modem->bits_ |= TIOCM_RI;             // a ring between two looks, no wait meanwhile
  modem->bits_ &= ~TIOCM_RI;
  ++modem->rings_;
  EXPECT_TRUE(line->ringIndicated());
  EXPECT_FALSE(line->ringIndicated());
}

// A driver that cannot wait for a change (many USB adapters): the line
// asks to be looked at four times a second instead.
TEST(TtyLineCarrierWatch, WithoutTheWaitTheLinesAreLookedAtFourTimesASecond) {
  PtyPair pty;
  StandInModemLines* modem = nullptr;
  auto standIn = std::make_unique<StandInModemLines>();
  standIn->refusesWait_ = true;
  modem = standIn.get();
  TtyLine line(pty.slavePath(), std::move(standIn), testPlaces());
  ASSERT_TRUE(line.open());
  ASSERT_TRUE(eventually([&] {
    WaitSet set = waitsOf(line);
    line.afterWait(set);
    return set.descriptors().size() == 1 && set.earliest().has_value();
  }));
  WaitSet set = waitsOf(line);
  auto wait = *set.earliest() - std::chrono::steady_clock::now();
  EXPECT_GT(wait, std::chrono::milliseconds(150));
  EXPECT_LE(wait, std::chrono::milliseconds(250));
  modem->bits_ &= ~TIOCM_CAR;
  EXPECT_FALSE(line.carrier());
}

// A pseudo-terminal's driver cannot tell its shift register's state, like
// a USB adapter's: the bytes are taken as sent once they could have
// crossed the line at its rate (ten bits a byte).
TEST_F(TtyLineTest, DrainTakesTheTimeTheBytesNeedAtTheLinesRate) {
  line->setRate(2400);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 120; ++i) ASSERT_TRUE(line->offer('x'));
  EXPECT_FALSE(line->transmitterEmpty());
  EXPECT_GT(line->backlog(), 0u);
  ASSERT_TRUE(eventually([&] { return line->transmitterEmpty(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(line->backlog(), 0u);
  EXPECT_EQ(pty.read(120).size(), 120u);
}

// The backlog is the line time still to go, with what the line and the
// kernel still hold counted after it: it falls while the bytes go, also
// once the queues have emptied, so that a long text is never taken for a
// stall.
TEST_F(TtyLineTest, TheBacklogNeverRisesWhileOutputGoes) {
  line->setRate(2400);
  std::size_t taken = 0;
  while (taken < (1u << 22) && line->offer('x')) ++taken;
  const std::size_t held = line->backlog();
  EXPECT_EQ(pty.read(taken, line.get()).size(), taken);
  const std::size_t left = line->backlog();
  EXPECT_LE(left, held);
  EXPECT_GT(left, 0u);  // the bytes are still crossing at 2400
}

// A line whose output stalls is given up: no carrier, sends swallowed, but
// DTR still reaches the device, so the modem can be hung up.
TEST_F(TtyLineTest, AGivenUpLineStillDropsDtr) {
  for (int i = 0; i < (1 << 22) && line->offer('x'); ++i) {
  }
  line->giveUp("stalled");
  EXPECT_FALSE(line->carrier());
  EXPECT_TRUE(line->offer('x'));
  EXPECT_TRUE(line->transmitterEmpty());
  line->setDtr(false);
  using Change = std::pair<int, bool>;
  EXPECT_EQ(modem->changes_, (std::vector<Change>{{TIOCM_DTR, false}}));
  EXPECT_EQ(line->health().why(), pty.slavePath() + ": stalled");
}

// An unplugged adapter answers EIO: no carrier from then on, even once the
// device answers again, and a send that was refused is now swallowed.
TEST_F(TtyLineTest, DeviceErrorIsALineGoneForGood) {
  for (int i = 0; i < (1 << 22) && line->offer('x'); ++i) {
  }
  ASSERT_FALSE(line->offer('x'));
  modem->error_ = EIO;
  EXPECT_FALSE(line->carrier());
  modem->error_ = 0;
  EXPECT_FALSE(line->carrier());
  EXPECT_TRUE(line->offer('x'));
  EXPECT_TRUE(line->transmitterEmpty());
  EXPECT_EQ(line->health().why(),
            pty.slavePath() + ": the line was lost (" + std::strerror(EIO) + ")");
}

TEST(PortSetting, MapsEachPortThroughTheEnvironment) {
  struct Case {
    int port;
    Environment environment;
    std::string target;
    std::uint32_t lockedRate;
  };
  const Case cases[] = {
      {0, {}, "/dev/ttyS0", 0},
      {1, {"PATH=/bin"}, "/dev/ttyS1", 0},
      {0, {"TESSALY_COM2=/dev/ttyUSB0"}, "/dev/ttyS0", 0},
      {0, {"TESSALY_COM1="}, "/dev/ttyS0", 0},
      {0, {"TESSALY_COM1=/dev/ttyUSB0"}, "/dev/ttyUSB0", 0},
      {1, {"TESSALY_COM2=/dev/ttyUSB1@115200"}, "/dev/ttyUSB1", 115200},
      {2, {"TESSALY_COM3=rfc2217://10.0.0.5:4001"}, "rfc2217://10.0.0.5:4001", 0},
      {0, {"TESSALY_COM1=rfc2217://[::1]:4001@57600"}, "rfc2217://[::1]:4001", 57600},
      // Malformed: a line that does not open.
      {0, {"TESSALY_COM1=/dev/ttyUSB0@fast"}, "", 0},
      {0, {"TESSALY_COM1=/dev/ttyUSB0@"}, "", 0},
      {0, {"TESSALY_COM1=/dev/ttyUSB0@0"}, "", 0},
      {0, {"TESSALY_COM1=/dev/ttyUSB0@-9600"}, "", 0},
      {0, {"TESSALY_COM1=/dev/ttyUSB0@99999999999"}, "", 0},
      {0, {"TESSALY_COM1=@9600"}, "", 0},
      {-1, {"TESSALY_COM0=/dev/ttyUSB0"}, "", 0},
  };
  for (const Case& c : cases) {
    PortSetting setting = portSetting(c.port, c.environment);
    std::string shown = c.environment.empty() ? "" : c.environment[0];
    EXPECT_EQ(setting.target, c.target) << c.port << " " << shown;
    EXPECT_EQ(setting.lockedRate, c.lockedRate) << c.port << " " << shown;
  }
}

// Each with the reason the sysop reads.
TEST(PortSetting, UnusableSettingsGiveALineThatDoesNotOpen) {
  struct Case {
    const char* target;
    std::string problem;
  };
  const std::string notRfc2217 = ": not rfc2217://HOST:PORT";
  const Case cases[] = {
      {"", "the setting is not a device path or rfc2217://HOST:PORT (with or without @RATE)"},
      {"/nonexistent/ttyS0", std::string("/nonexistent/ttyS0: ") + std::strerror(ENOENT)},
      {"/dev/null", "/dev/null: not a serial device"},
      {"rfc2217://10.0.0.5", "rfc2217://10.0.0.5" + notRfc2217},
      {"rfc2217://10.0.0.5:", "rfc2217://10.0.0.5:" + notRfc2217},
      {"rfc2217://10.0.0.5:telnet", "rfc2217://10.0.0.5:telnet" + notRfc2217},
      {"rfc2217://10.0.0.5:70000", "rfc2217://10.0.0.5:70000" + notRfc2217},
      {"rfc2217://:4001", "rfc2217://:4001" + notRfc2217},
      {"rfc2217://[::1:4001", "rfc2217://[::1:4001" + notRfc2217},
  };
  for (const Case& c : cases) {
    for (std::uint32_t lock : {0u, 9600u}) {
      auto line = makeSerialLine({c.target, lock}, testPlaces());
      EXPECT_FALSE(line->open()) << c.target;
      EXPECT_EQ(line->health().why(), c.problem) << c.target;
    }
  }
}

TEST(PortSetting, LockedPortIsSetOnOpenAndKeepsItsRate) {
  PtyPair pty;
  auto line = lockedAt(deviceLine(pty), 115200);
  ASSERT_TRUE(line->open());
  line->setRate(2400);
  termios settings = pty.slaveSettings();
  EXPECT_EQ(::cfgetospeed(&settings), static_cast<speed_t>(B115200));
  EXPECT_GE(deviceHandle(*line), 0);
}

}  // namespace
}  // namespace platform
