// The serial line of a tty device (a serial port, a USB serial adapter)
// through termios: raw 8N1 without software flow control (hardware flow
// control stays as the sysop set it on the device), no wait for carrier, no
// hang-up on close, DTR and carrier through the modem-line ioctls, a
// transmit that never blocks, and output counted as sent once the UART has
// sent it. A device whose modem-control lines cannot be read (a
// pseudo-terminal, many virtual serial ports) cannot tell a call from no
// call, and does not open.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/serial_line.h"
#include "platform/transmit_timing.h"

namespace platform {

// The modem-control lines of a tty as the TIOCM ioctls see them. Each call
// answers 0 or the errno of the refusal.
class ModemLines {
 public:
  virtual ~ModemLines() = default;
  // TIOCMGET: the TIOCM_* bits into bits.
  virtual int read(int fd, int& bits) = 0;
  // TIOCMBIS when raise, else TIOCMBIC.
  virtual int change(int fd, int bits, bool raise) = 0;
};

// The real ioctls.
std::unique_ptr<ModemLines> deviceModemLines();

class TtyLine : public SerialLine {
 public:
  explicit TtyLine(std::string path, std::unique_ptr<ModemLines> lines = deviceModemLines());
  ~TtyLine() override;
  TtyLine(const TtyLine&) = delete;
  TtyLine& operator=(const TtyLine&) = delete;

  bool open() override;
  void close() override;
  // A rate without a termios speed leaves the rate alone.
  void setRate(std::uint32_t bitsPerSecond) override;
  void setDtr(bool raised) override;
  bool carrier() override;
  bool offer(std::uint8_t byte) override;
  // The kernel's output queue empty, then the UART's shift register where
  // the driver reports it (TIOCSERGETLSR), else the time the bytes need at
  // the line's rate (USB adapters hold bytes the kernel no longer counts).
  bool transmitterEmpty() override;
  std::size_t backlog() override;
  std::optional<std::uint8_t> peek() override;
  std::optional<std::uint8_t> receive() override;
  void purgeInput() override;
  void giveUp(const std::string& why) override;
  int pollHandle() const override { return usable() ? fd_ : -1; }
  std::string problem() const override { return problem_; }

 private:
  enum class Support { unknown, yes, no };

  // Data moves while the device is there and the line was not given up.
  bool usable() const { return fd_ >= 0 && !gone_ && !givenUp_; }
  // The device is gone for good (errorNumber 0: it hung up).
  void lose(int errorNumber);
  bool fail(const std::string& why);
  // The shift register empty, as the driver reports it; none when it
  // cannot tell.
  std::optional<bool> shiftRegisterEmpty();
  // Fills the read-ahead buffer when it is empty.
  void readAhead();

  std::string path_;
  std::unique_ptr<ModemLines> lines_;
  int fd_ = -1;
  bool gone_ = false;
  bool givenUp_ = false;
  std::string problem_;
  std::deque<std::uint8_t> received_;
  TransmitTiming timing_{9600};
  Support lineStatus_ = Support::unknown;
};

}  // namespace platform
