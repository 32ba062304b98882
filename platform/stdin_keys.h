// The local keyboard of a console program read from standard input: the
// bytes typed become keys of a Keyboard. While an object lives, a terminal
// on stdin is in non-canonical mode without echo; it is put back as it was
// when the object goes. Enter arrives as CR or LF, a lone ESC as Escape,
// and an escape sequence (a function or cursor key) as one key whose
// character byte is 0. End of input, SIGINT, SIGTERM and SIGHUP while the
// object lives all arrive as Escape (after the end of input, every wait
// gets one), so a question waiting for a key always ends and the terminal
// is always restored. Deadlines are ticks of the machine's clock.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/platform.h"

namespace platform {

namespace keys {
// Any function or cursor key read from a terminal: which one it was does
// not matter to a program that reads this keyboard.
constexpr std::uint16_t kSequenceKey = 0xFF00;
}  // namespace keys

class StdinKeys : public Idler {
 public:
  // Sets keyboard to deliver function keys as keys (no hot-key trapping).
  explicit StdinKeys(Keyboard& keyboard, int fd = 0);
  StdinKeys(const StdinKeys&) = delete;
  StdinKeys& operator=(const StdinKeys&) = delete;
  ~StdinKeys() override;

  // Waits for input, a stop signal, the end of input or the deadline, and
  // queues the keys that came.
  void idleUntil(std::uint64_t deadline) override;

 private:
  // Waits up to timeoutMs for input and adds what came to pending_;
  // false at the end of input.
  bool readAvailable(int timeoutMs);
  // Turns pending_ into keys; an escape sequence cut off at its end waits
  // briefly for the rest.
  void decodePending();
  // Takes the pending stop signals off the queue.
  void takeStopSignals();
  // Queues the Escape that ends the wait.
  void endInput();

  Keyboard& keyboard_;
  int fd_;
  RealClock clock_;
  std::optional<termios> savedMode_;
  sigset_t savedMask_{};
  int signalFd_ = -1;
  bool ended_ = false;
  std::string pending_;
};

}  // namespace platform
