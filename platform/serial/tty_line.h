// The serial line of a tty device (a serial port, a USB serial adapter)
// through termios: raw 8N1 without software flow control (hardware flow
// control stays as the sysop set it on the device), no wait for carrier, no
// hang-up on close, DTR and carrier through the modem-line ioctls, a
// transmit that never blocks, and output counted as sent once the UART has
// sent it. A device whose modem-control lines cannot be read (a
// pseudo-terminal, many virtual serial ports) cannot tell a call from no
// call, and does not open. Neither does the system console, nor a line
// another program holds (see LineLock); while the line is held it is also
// opened for this program alone (TIOCEXCL), and on close, or when a
// terminating signal ends the program, its settings and that mode go back
// to what they were at open, all but the hang-up on close (HUPCL), which
// stays off so that closing never hangs the caller up. Idling wakes on
// bytes from the device and on a change of carrier detect or the ring
// indicator (see CarrierWatch).
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/serial/carrier_watch.h"
#include "platform/serial/line_lock.h"
#include "platform/serial/modem_lines.h"
#include "platform/serial/received_bytes.h"
#include "platform/serial/serial_line.h"
#include "platform/serial/signal_release.h"
#include "platform/serial/transmit_timing.h"

namespace platform {

class TtyLine : public SerialLine {
 public:
  explicit TtyLine(std::string path, std::unique_ptr<ModemLines> lines = deviceModemLines(),
                   LinePlaces places = {});
  ~TtyLine() override;
  TtyLine(const TtyLine&) = delete;
  TtyLine& operator=(const TtyLine&) = delete;

  Outcome open() override;
  void close() override;
  // A rate without a termios speed leaves the rate alone.
  void setRate(std::uint32_t bitsPerSecond) override;
  std::uint32_t knownRate() override { return timing_.rate(); }
  void setDtr(bool raised) override;
  bool carrier() override;
  bool ringIndicated() override;
  bool offer(std::uint8_t byte) override;
  void flush() override;
  // The kernel's output queue empty, then the UART's shift register where
  // the driver reports it (TIOCSERGETLSR), else the time the bytes need at
  // the line's rate (USB adapters hold bytes the kernel no longer counts).
  bool transmitterEmpty() override;
  std::size_t backlog() override;
  std::optional<std::uint8_t> peek() override;
  std::optional<std::uint8_t> receive() override;
  void purgeInput() override;
  void giveUp(const std::string& why) override;
  bool gone() const override { return fd_ >= 0 && (gone_ || givenUp_); }
  void prepareWait(WaitSet& set) override;
  void afterWait(const WaitSet& set) override;
  Outcome health() const override { return lineHealth(problem_); }

 private:
  using Time = std::chrono::steady_clock::time_point;
  enum class Support { unknown, yes, no };

  // Data moves while the device is there and the line was not given up.
  bool usable() const { return fd_ >= 0 && !gone_ && !givenUp_; }
  // The device is gone for good (errorNumber 0: it hung up).
  void lose(int errorNumber);
  // Opens and sets up the device; false when it cannot (problem_ says why).
  bool openDevice();
  bool fail(const std::string& why);
  // Before the device is opened: not the console, not another's line.
  bool claim();
  // The settings found at open, back on the device.
  void restoreSettings();
  termios foundWithoutHangUp() const;
  // What the kernel's output queue holds; none when the device is gone.
  std::optional<std::size_t> kernelQueued();
  // The shift register as the driver reports it; untold when it cannot
  // tell.
  ShiftRegister shiftRegister();
  // Reads what the device has, up to a limit.
  void readAhead();

  std::string path_;
  std::unique_ptr<ModemLines> lines_;
  LinePlaces places_;
  LineLock lock_;
  int fd_ = -1;
  std::optional<termios> found_;  // the settings at open
  bool foundExclusive_ = false;   // another program had set TIOCEXCL
  SignalRelease release_;         // the settings and mode for a signal to put back
  bool gone_ = false;
  bool givenUp_ = false;
  std::string problem_;   // the note for the sysop; empty while all is well
  std::string outgoing_;  // taken, not yet written to the device
  ReceivedBytes received_;
  TransmitTiming timing_{9600};
  Support lineStatus_ = Support::unknown;
  std::optional<Time> lookAgainAt_;  // when output found waiting may have gone
  std::unique_ptr<CarrierWatch> watch_;
  bool ringSeen_ = false;         // RI found on since the door last asked
  std::optional<int> ringCount_;  // the driver's ring count at the last look
};

}  // namespace platform
