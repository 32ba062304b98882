// What the tty line tests stand on: a pseudo-terminal pair (the line opens
// the slave by path, the test plays the far end on the master), the modem
// lines of a real device played by a stand-in behind the ioctl seam, and
// lock directories and a console list of the test's own, so that no test
// touches the machine's.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/serial/tty_line.h"
#include "platform/tests/eventually.h"
#include "platform/tests/temp_dir.h"

namespace platform::testing {

using Bytes = std::vector<std::uint8_t>;

// A pseudo-terminal pair; the master is non-blocking.
class PtyPair {
 public:
  PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
      slavePath_ = ::ptsname(master_);
    }
  }
  ~PtyPair() { closeMaster(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& slavePath() const { return slavePath_; }
  void closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  void write(const Bytes& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Whatever the line has sent, until count bytes are in or time is up;
  // the line is asked to send what it holds as the reading makes room.
  Bytes read(std::size_t count, SerialLine* line = nullptr) {
    Bytes got;
    eventually([&] {
      if (line) line->flush();
      std::uint8_t chunk[512];
      ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n > 0) got.insert(got.end(), chunk, chunk + n);
      return got.size() >= count;
    });
    return got;
  }
  // What one read finds waiting now.
  Bytes readNow() {
    std::uint8_t chunk[4096];
    ssize_t n = ::read(master_, chunk, sizeof chunk);
    return n > 0 ? Bytes(chunk, chunk + n) : Bytes();
  }
  // The termios settings of the slave as another program sees them.
  termios slaveSettings() const {
    termios settings{};
    int fd = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_EQ(::tcgetattr(fd, &settings), 0);
    ::close(fd);
    return settings;
  }

 private:
  int master_ = -1;
  std::string slavePath_;
};

// The modem lines of a real serial port, played by a stand-in behind the
// ioctl seam; the pseudo-terminal only gives the line a descriptor. Its
// wait for a carrier change blocks until the test changes carrier, or
// refuses at once like a driver that cannot wait so.
class StandInModemLines : public ModemLines {
 public:
  StandInModemLines() { EXPECT_EQ(::pipe2(changed_, O_CLOEXEC), 0); }
  ~StandInModemLines() override {
    ::close(changed_[0]);
    ::close(changed_[1]);
  }
  int read(int, int& bits) override {
    bits = bits_;
    return error_;
  }
  int change(int, int bits, bool raise) override {
    changes_.push_back({bits, raise});
    return error_;
  }
  int waitForChange(int) override {
    if (refusesWait_) return EINVAL;
    pollfd change{changed_[0], POLLIN, 0};
    if (::poll(&change, 1, -1) < 0) return errno;
    char ch;
    return ::read(changed_[0], &ch, 1) == 1 ? 0 : EIO;
  }
  int ringCount(int, int& count) override {
    if (rings_ < 0) return ENOTTY;
    count = rings_;
    return 0;
  }
  // From any thread.
  void setCarrier(bool present) {
    bits_ = present ? bits_ | TIOCM_CAR : bits_ & ~TIOCM_CAR;
    ASSERT_EQ(::write(changed_[1], "c", 1), 1);
  }
  // The ring indicator on or off; its fall is a ring the driver counts.
  void setRing(bool on) {
    bits_ = on ? bits_ | TIOCM_RI : bits_ & ~TIOCM_RI;
    if (!on && rings_ >= 0) ++rings_;
    ASSERT_EQ(::write(changed_[1], "r", 1), 1);
  }
  std::atomic<int> bits_ = TIOCM_DTR | TIOCM_CAR;
  std::atomic<int> rings_ = -1;  // below 0: the driver keeps no count
  int error_ = 0;
  bool refusesWait_ = false;
  std::vector<std::pair<int, bool>> changes_;

 private:
  int changed_[2] = {-1, -1};
};

// A lock directory, a folder of stable links (by-id) and a console list
// (naming tty0 only) below a scratch directory.
class ScratchPlaces {
 public:
  ScratchPlaces() {
    std::filesystem::create_directory(dir_ / "lock");
    std::filesystem::create_directory(dir_ / "by-id");
    places_.lockDirectories = {dir_ / "lock"};
    places_.linkDirectories = {dir_ / "by-id"};
    places_.consoleList = dir_.write("console", "tty0\n");
  }
  const LinePlaces& places() const { return places_; }
  std::string lockDirectory() const { return places_.lockDirectories[0]; }
  std::string linkDirectory() const { return places_.linkDirectories[0]; }
  void setConsoles(const std::string& list) const { dir_.write("console", list); }

 private:
  TempDir dir_;
  LinePlaces places_;
};

// The places of the lines that do not look at them; for the whole run.
inline const LinePlaces& testPlaces() {
  static const ScratchPlaces places;
  return places.places();
}

// A line on a device with modem lines (the stand-in's), carrier up.
inline std::unique_ptr<TtyLine> deviceLine(const PtyPair& pty, StandInModemLines** modem = nullptr,
                                           const LinePlaces& places = testPlaces()) {
  auto standIn = std::make_unique<StandInModemLines>();
  if (modem) *modem = standIn.get();
  return std::make_unique<TtyLine>(pty.slavePath(), std::move(standIn), places);
}

}  // namespace platform::testing
