// The modem-control lines of a tty as the TIOCM ioctls see them: a seam, so
// that the lines of a real serial port can be played by a stand-in.
#pragma once

#include <cerrno>
#include <memory>

namespace platform {

class ModemLines {
 public:
  virtual ~ModemLines() = default;
  // Each call answers 0 or the errno of the refusal.
  // TIOCMGET: the TIOCM_* bits into bits.
  virtual int read(int fd, int& bits) = 0;
  // TIOCMBIS when raise, else TIOCMBIC.
  virtual int change(int fd, int bits, bool raise) = 0;
  // TIOCMIWAIT: blocks until carrier detect or the ring indicator
  // changes. EINTR when a signal ended the wait; another error when the
  // driver cannot wait so.
  virtual int waitForChange(int fd) = 0;
  // TIOCGICOUNT: the rings the driver has counted (trailing edges of RI),
  // so that a ring between two looks is not missed. ENOTTY where the
  // driver keeps no count.
  virtual int ringCount(int /*fd*/, int& /*count*/) { return ENOTTY; }
};

// The real ioctls.
std::unique_ptr<ModemLines> deviceModemLines();

}  // namespace platform
