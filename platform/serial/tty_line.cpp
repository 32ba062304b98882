// The termios serial line.
#include "platform/serial/tty_line.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

class DeviceModemLines : public ModemLines {
 public:
  int read(int fd, int& bits) override { return ::ioctl(fd, TIOCMGET, &bits) == 0 ? 0 : errno; }
  int change(int fd, int bits, bool raise) override {
    return ::ioctl(fd, raise ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? 0 : errno;
  }
  int waitForChange(int fd) override {
    return ::ioctl(fd, TIOCMIWAIT, TIOCM_CD | TIOCM_RNG) == 0 ? 0 : errno;
  }
  int ringCount(int fd, int& count) override {
    serial_icounter_struct counts{};
    if (::ioctl(fd, TIOCGICOUNT, &counts) != 0) return errno;
    count = counts.rng;
    return 0;
  }
};

// Taken bytes beyond this wait: the line refuses them, as a full FOSSIL
// transmit buffer does.
constexpr std::size_t kTransmitLimit = 4096;
// How often the lines are looked at where the driver cannot wait for a
// carrier change.
constexpr auto kCarrierLook = std::chrono::milliseconds(250);

// The FOSSIL rates and the faster ones a port may be locked at.
struct Speed {
  std::uint32_t bitsPerSecond;
  speed_t code;
};
constexpr Speed kSpeeds[] = {{300, B300},     {600, B600},       {1200, B1200},    {2400, B2400},
                             {4800, B4800},   {9600, B9600},     {19200, B19200},  {38400, B38400},
                             {57600, B57600}, {115200, B115200}, {230400, B230400}};

std::optional<speed_t> speedOf(std::uint32_t bitsPerSecond) {
  for (const Speed& speed : kSpeeds) {
    if (speed.bitsPerSecond == bitsPerSecond) return speed.code;
  }
  return std::nullopt;
}

// A rate the table does not know counts as the slowest, so that output is
// never taken as sent too early.
std::uint32_t rateOf(speed_t code) {
  for (const Speed& speed : kSpeeds) {
    if (speed.code == code) return speed.bitsPerSecond;
  }
  return kSpeeds[0].bitsPerSecond;
}

bool transient(int errorNumber) {
  return errorNumber == EAGAIN || errorNumber == EWOULDBLOCK || errorNumber == EINTR;
}

constexpr const char* kNoModemLines =
    "has no modem control lines (carrier detect, DTR); a call-back cannot be verified on it";

}  // namespace

std::unique_ptr<ModemLines> deviceModemLines() {
  return std::make_unique<DeviceModemLines>();
}

TtyLine::TtyLine(std::string path, std::unique_ptr<ModemLines> lines, LinePlaces places)
    : path_(std::move(path)), lines_(std::move(lines)), places_(std::move(places)) {}

TtyLine::~TtyLine() {
  close();
}

Outcome TtyLine::open() {
  return openDevice() ? Outcome() : Outcome::failed(problem_);
}

// Non-blocking and without becoming the controlling terminal, so neither the
// open nor any later call waits for carrier or for the line. A signal that
// comes meanwhile waits until the line is set up and can be given back.
bool TtyLine::openDevice() {
  if (fd_ >= 0) return true;
  EndingSignalsHeld held;
  problem_.clear();
  if (!claim()) return false;
  fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return fail(std::strerror(errno));
  if (const Outcome held = lock_.holdDevice(fd_, path_); !held) {
    close();
    problem_ = held.why();
    return false;
  }
  termios settings{};
  if (::tcgetattr(fd_, &settings) != 0) {
    return fail(errno == ENOTTY ? "not a serial device" : std::strerror(errno));
  }
  found_ = settings;
  int exclusive = 0;
  foundExclusive_ = ::ioctl(fd_, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
  release_ = SignalRelease::device(fd_, foundWithoutHangUp(), !foundExclusive_);
  ::ioctl(fd_, TIOCEXCL);
  int bits = 0;
  if (int error = lines_->read(fd_, bits)) {
    return fail(error == ENOTTY || error == EINVAL ? kNoModemLines : std::strerror(error));
  }
  ::cfmakeraw(&settings);
  // CLOCAL: reads and writes go on without carrier; no HUPCL: closing the
  // line never hangs up, only DTR low does. CRTSCTS is left alone: a port
  // locked above the caller's rate needs the RTS/CTS the sysop set on it,
  // or the modem's buffer overflows.
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_cflag &= ~(HUPCL | CSTOPB | PARENB);
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  // VMIN 1 makes an empty non-blocking read EAGAIN, so that a read of 0
  // bytes means the line hung up.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (::tcsetattr(fd_, TCSANOW, &settings) != 0) return fail(std::strerror(errno));
  timing_.setRate(rateOf(::cfgetospeed(&settings)));
  gone_ = givenUp_ = false;
  received_.clear();
  outgoing_.clear();
  int rings = 0;
  ringCount_.reset();
  if (lines_->ringCount(fd_, rings) == 0) ringCount_ = rings;
  ringSeen_ = false;
  watch_ = std::make_unique<CarrierWatch>(*lines_, fd_);
  return true;
}

bool TtyLine::fail(const std::string& why) {
  close();
  problem_ = path_ + ": " + why;
  return false;
}

// A device that is not there is told as such, before any lock is made for
// it. The console is refused: the kernel's messages and a login share it.
bool TtyLine::claim() {
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0) return fail(std::strerror(errno));
  if (!S_ISCHR(info.st_mode)) return fail("not a serial device");
  if (isSystemConsole(path_, places_)) {
    return fail("is the system console (named in " + places_.consoleList +
                "): the BBS dialogue would go to the console");
  }
  const Outcome taken = lock_.take(path_, places_);
  problem_ = taken ? lock_.locksHeld().why() : taken.why();
  return taken.done();
}

// All but the hang-up on close, which stays off so that closing never
// hangs the caller up.
termios TtyLine::foundWithoutHangUp() const {
  termios settings = *found_;
  settings.c_cflag &= ~HUPCL;
  return settings;
}

void TtyLine::restoreSettings() {
  if (!found_) return;
  const termios settings = foundWithoutHangUp();
  ::tcsetattr(fd_, TCSANOW, &settings);
  found_.reset();
}

void TtyLine::close() {
  EndingSignalsHeld held;
  flush();
  watch_.reset();
  if (fd_ >= 0) {
    restoreSettings();
    if (!foundExclusive_) ::ioctl(fd_, TIOCNXCL);
    release_.drop();
    ::close(fd_);
  }
  fd_ = -1;
  lock_.release();
  received_.clear();
  outgoing_.clear();
}

void TtyLine::setRate(std::uint32_t bitsPerSecond) {
  std::optional<speed_t> speed = speedOf(bitsPerSecond);
  if (!speed || !usable()) return;
  flush();
  termios settings{};
  if (::tcgetattr(fd_, &settings) != 0 || ::cfsetspeed(&settings, *speed) != 0 ||
      ::tcsetattr(fd_, TCSANOW, &settings) != 0) {
    lose(errno);
    return;
  }
  timing_.setRate(bitsPerSecond);
}

void TtyLine::setDtr(bool raised) {
  if (fd_ < 0 || gone_) return;
  flush();
  if (int error = lines_->change(fd_, TIOCM_DTR, raised)) lose(error);
}

bool TtyLine::carrier() {
  if (!usable()) return false;
  int bits = 0;
  if (int error = lines_->read(fd_, bits)) lose(error);
  return usable() && (bits & TIOCM_CAR) != 0;
}

// RI on now, a ring the driver counted since the last look, or RI seen on
// at a change of the lines meanwhile.
bool TtyLine::ringIndicated() {
  bool rang = std::exchange(ringSeen_, false);
  if (!usable()) return false;
  int bits = 0;
  if (lines_->read(fd_, bits) == 0 && (bits & TIOCM_RI) != 0) rang = true;
  int count = 0;
  if (lines_->ringCount(fd_, count) == 0) {
    if (ringCount_ && count != *ringCount_) rang = true;
    ringCount_ = count;
  }
  return rang;
}

bool TtyLine::offer(std::uint8_t byte) {
  if (!usable()) return true;
  if (outgoing_.size() >= kTransmitLimit) flush();
  if (outgoing_.size() >= kTransmitLimit) return false;
  outgoing_ += static_cast<char>(byte);
  timing_.handed(1, Clock::now());
  return true;
}

// One write: what the device does not take now waits for the next.
void TtyLine::flush() {
  if (outgoing_.empty() || !usable()) return;
  ssize_t written = ::write(fd_, outgoing_.data(), outgoing_.size());
  if (written > 0) {
    outgoing_.erase(0, static_cast<std::size_t>(written));
  } else if (written < 0 && !transient(errno)) {
    lose(errno);
  }
}

std::optional<std::size_t> TtyLine::kernelQueued() {
  int queued = 0;
  if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) {
    lose(errno);
    return std::nullopt;
  }
  return outgoing_.size() + static_cast<std::size_t>(queued > 0 ? queued : 0);
}

bool TtyLine::transmitterEmpty() {
  flush();
  if (!usable()) return true;
  std::optional<std::size_t> queued = kernelQueued();
  if (!queued) return true;
  Time now = Clock::now();
  bool empty = false;
  if (*queued > 0) {
    timing_.stillQueued(*queued, now);
  } else if (const ShiftRegister shift = shiftRegister(); shift != ShiftRegister::untold) {
    empty = shift == ShiftRegister::empty;
  } else {
    empty = timing_.done(now);
  }
  // Not empty: look again once the bytes can have gone, a byte's time at
  // the least.
  lookAgainAt_.reset();
  if (!empty) lookAgainAt_ = std::max(timing_.doneAt(), now + timing_.byteTime());
  return empty;
}

ShiftRegister TtyLine::shiftRegister() {
  if (lineStatus_ == Support::no) return ShiftRegister::untold;
  unsigned int status = 0;
  if (::ioctl(fd_, TIOCSERGETLSR, &status) != 0) {
    lineStatus_ = Support::no;  // USB adapters and the like: never asked again
    return ShiftRegister::untold;
  }
  lineStatus_ = Support::yes;
  return (status & TIOCSER_TEMT) != 0 ? ShiftRegister::empty : ShiftRegister::busy;
}

// By the line's rate: what the UART has to send, with what the kernel
// still holds after it, so that the count falls steadily while the bytes
// move and stands still when flow control holds them (0 once the kernel
// holds none where the driver tells the shift register's state).
std::size_t TtyLine::backlog() {
  if (!usable()) return 0;
  std::optional<std::size_t> queued = kernelQueued();
  if (!queued) return 0;
  const Time now = Clock::now();
  if (*queued > 0) timing_.stillQueued(*queued, now);
  return *queued == 0 && lineStatus_ == Support::yes ? 0 : timing_.left(now);
}

std::optional<std::uint8_t> TtyLine::peek() {
  if (received_.empty()) readAhead();
  return received_.next();
}

std::optional<std::uint8_t> TtyLine::receive() {
  if (received_.empty()) readAhead();
  return received_.take();
}

void TtyLine::purgeInput() {
  received_.clear();
  if (usable()) ::tcflush(fd_, TCIFLUSH);
}

// What the device still holds is thrown away, so that the hang-up that
// follows is not kept behind it.
void TtyLine::giveUp(const std::string& why) {
  if (!usable()) return;
  givenUp_ = true;
  problem_ = path_ + ": " + why;
  outgoing_.clear();
  ::tcflush(fd_, TCOFLUSH);
  timing_.forget(Clock::now());
}

void TtyLine::prepareWait(WaitSet& set) {
  flush();
  if (!usable()) return;
  set.watchStream(fd_, received_.hasRoom(), !outgoing_.empty());
  if (watch_->canWait()) {
    set.watch(watch_->handle(), POLLIN);
  } else {
    set.wakeAt(Clock::now() + kCarrierLook);
  }
  // As the network line's: due before the wait began, it still wakes it;
  // once a wait has reached it, it is spent.
  if (lookAgainAt_) set.wakeAt(*lookAgainAt_);
}

void TtyLine::afterWait(const WaitSet& set) {
  if (lookAgainAt_ && Clock::now() >= *lookAgainAt_) lookAgainAt_.reset();
  if (watch_ && set.ready(watch_->handle())) {
    watch_->takeNews();
    int bits = 0;
    if (usable() && lines_->read(fd_, bits) == 0 && (bits & TIOCM_RI) != 0) ringSeen_ = true;
  }
  if (usable() && set.ready(fd_)) readAhead();
}

void TtyLine::lose(int errorNumber) {
  if (gone_) return;
  gone_ = true;
  problem_ = path_ + ": the line was lost (" +
             (errorNumber ? std::strerror(errorNumber) : "hung up") + ")";
}

// End of file or a read error other than "nothing yet" means the device
// hung up or went away.
void TtyLine::readAhead() {
  std::uint8_t chunk[4096];
  while (usable() && received_.hasRoom()) {
    ssize_t count = ::read(fd_, chunk, sizeof chunk);
    if (count > 0) {
      received_.add(chunk, static_cast<std::size_t>(count));
      continue;
    }
    if (count == 0 || !transient(errno)) lose(count == 0 ? 0 : errno);
    return;
  }
}

}  // namespace platform
