// The termios serial line.
#include "platform/tty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

class DeviceModemLines : public ModemLines {
 public:
  int read(int fd, int& bits) override { return ::ioctl(fd, TIOCMGET, &bits) == 0 ? 0 : errno; }
  int change(int fd, int bits, bool raise) override {
    return ::ioctl(fd, raise ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? 0 : errno;
  }
};

// The FOSSIL rates and the faster ones a port may be locked at.
std::optional<speed_t> speedOf(std::uint32_t bitsPerSecond) {
  switch (bitsPerSecond) {
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      return std::nullopt;
  }
}

bool transient(int errorNumber) {
  return errorNumber == EAGAIN || errorNumber == EWOULDBLOCK || errorNumber == EINTR;
}

}  // namespace

std::unique_ptr<ModemLines> deviceModemLines() {
  return std::make_unique<DeviceModemLines>();
}

TtyLine::TtyLine(std::string path, std::unique_ptr<ModemLines> lines)
    : path_(std::move(path)), lines_(std::move(lines)) {}

TtyLine::~TtyLine() {
  close();
}

// Non-blocking and without becoming the controlling terminal, so neither the
// open nor any later call waits for carrier or for the line.
bool TtyLine::open() {
  if (fd_ >= 0) return true;
  problem_.clear();
  fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return fail(std::strerror(errno));
  termios settings{};
  if (::tcgetattr(fd_, &settings) != 0) {
    return fail(errno == ENOTTY ? "not a serial device" : std::strerror(errno));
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
  gone_ = false;
  received_.clear();
  return true;
}

bool TtyLine::fail(const std::string& why) {
  close();
  problem_ = path_ + ": " + why;
  return false;
}

void TtyLine::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  received_.clear();
}

void TtyLine::setRate(std::uint32_t bitsPerSecond) {
  std::optional<speed_t> speed = speedOf(bitsPerSecond);
  if (!speed || !usable()) return;
  termios settings{};
  if (::tcgetattr(fd_, &settings) != 0 || ::cfsetspeed(&settings, *speed) != 0 ||
      ::tcsetattr(fd_, TCSANOW, &settings) != 0) {
    noteRefusal(errno);
  }
}

void TtyLine::setDtr(bool raised) {
  if (!usable()) return;
  if (int error = lines_->change(fd_, TIOCM_DTR, raised)) noteRefusal(error);
}

bool TtyLine::carrier() {
  if (!usable()) return false;
  int bits = 0;
  int error = lines_->read(fd_, bits);
  if (error == 0) return (bits & TIOCM_CAR) != 0;
  noteRefusal(error);
  return usable() && otherSideOpen();
}

bool TtyLine::offer(std::uint8_t byte) {
  if (!usable()) return true;
  ssize_t written = ::write(fd_, &byte, 1);
  if (written == 1) return true;
  if (written == 0 || transient(errno)) return false;
  lose(errno);
  return true;
}

// The kernel's output queue, then the UART's own shift register where the
// driver reports it; a device that reports neither counts as drained.
bool TtyLine::transmitterEmpty() {
  if (!usable()) return true;
  int queued = 0;
  if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) {
    noteRefusal(errno);
    return true;
  }
  if (queued > 0) return false;
  unsigned int status = 0;
  if (::ioctl(fd_, TIOCSERGETLSR, &status) != 0) return true;
  return (status & TIOCSER_TEMT) != 0;
}

std::optional<std::uint8_t> TtyLine::peek() {
  readAhead();
  if (received_.empty()) return std::nullopt;
  return received_.front();
}

std::optional<std::uint8_t> TtyLine::receive() {
  std::optional<std::uint8_t> byte = peek();
  if (byte) received_.pop_front();
  return byte;
}

void TtyLine::purgeInput() {
  received_.clear();
  if (usable()) ::tcflush(fd_, TCIFLUSH);
}

void TtyLine::noteRefusal(int errorNumber) {
  if (errorNumber != ENOTTY && errorNumber != EINVAL) lose(errorNumber);
}

void TtyLine::lose(int errorNumber) {
  if (gone_) return;
  gone_ = true;
  problem_ = path_ + ": the line was lost (" +
             (errorNumber ? std::strerror(errorNumber) : "hung up") + ")";
}

// For a line without modem lines (a pseudo-terminal): carrier is the other
// side still holding it open.
bool TtyLine::otherSideOpen() {
  pollfd watch{fd_, POLLIN, 0};
  if (::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    lose(0);
  }
  return !gone_;
}

// End of file or a read error other than "nothing yet" means the other side
// closed or the device went away.
void TtyLine::readAhead() {
  if (!received_.empty() || !usable()) return;
  std::uint8_t chunk[256];
  ssize_t count = ::read(fd_, chunk, sizeof chunk);
  if (count > 0) {
    received_.insert(received_.end(), chunk, chunk + count);
  } else if (count == 0 || !transient(errno)) {
    lose(count == 0 ? 0 : errno);
  }
}

}  // namespace platform
