// What the RFC 2217 client sends: the transmit queue the door's bytes are
// collected in; the drain, which counts them as sent once they have left
// the server's serial port; and the settling before a DTR change, which
// also makes sure the server has read them and a relay behind its port
// had time to pass them on.
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "platform/serial/rfc2217_line.h"
#include "platform/serial/tcp_connect.h"
#include "platform/serial/telnet.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// A server that reports its line state but says nothing of a burst (it
// looked at its port too seldom to see it busy) is believed empty this
// long after the bytes could have crossed.
constexpr auto kLineStateGrace = std::chrono::seconds(2);
// How often a drain looks whether the socket has put what it holds on the
// network: no event tells.
constexpr auto kSocketLook = std::chrono::milliseconds(5);
// How long a relay behind the server's port (socat without nodelay, a
// terminal server's packetiser) may hold the last bytes before a DTR
// change overtakes them, where the server tells nothing of its port.
constexpr auto kRelayBatching = std::chrono::milliseconds(100);
// Offered bytes beyond this wait: the line refuses them, as a full FOSSIL
// transmit buffer does.
constexpr std::size_t kTransmitLimit = 4096;

}  // namespace

// Collected in the Telnet queue; sent when the door waits, drains or
// idles.
bool Rfc2217Line::offer(std::uint8_t byte) {
  if (!connected()) return true;
  if (wire_.size() >= kTransmitLimit) flushWire();
  if (!connected()) return true;
  if (wire_.size() >= kTransmitLimit) return false;
  telnet_send(telnet_.get(), reinterpret_cast<const char*>(&byte), 1);
  timing_.handed(1, Clock::now());
  drained_ = settled_ = askedAfterData_ = false;
  settleRoundTrip_.reset();
  // A question under way was asked before this byte: its answer tells
  // nothing of it.
  if (question_) question_->afterData = false;
  shiftRegister_ = ShiftRegister::untold;
  return true;
}

void Rfc2217Line::flushWire() {
  while (connected() && !wire_.empty()) {
    ssize_t count = ::send(socket_, wire_.data(), wire_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (count > 0) {
      wire_.erase(0, static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && !transient(errno)) lose(errno);
    return;
  }
}

// Our socket's queue first: bytes it has not sent yet take their time on
// the line after it. What it sent is on its way; the server's
// acknowledgement is not waited for.
bool Rfc2217Line::transmitterEmpty() {
  pump();
  if (!connected() || drained_) return true;
  Clock::time_point now = Clock::now();
  if (std::size_t queued = unsent()) {
    timing_.stillQueued(queued, now);
    lookAgainAt_ = std::max(timing_.doneAt(), now + kSocketLook);
    return false;
  }
  drained_ = serverPortDrained(now);
  lookAgainAt_ = drained_ ? std::nullopt : std::optional(lookAgainAt(now));
  return drained_;
}

// Where the server is to tell of its shift register and has not, the wait
// for its word ends at the grace; where it said busy, its next word wakes
// the wait.
Clock::time_point Rfc2217Line::lookAgainAt(Clock::time_point now) const {
  if (lineStateReported_ && shiftRegister_ == ShiftRegister::untold && timing_.done(now)) {
    return timing_.doneAt() + kLineStateGrace;
  }
  return timing_.doneAt();
}

std::size_t Rfc2217Line::unsent() const {
  int inSocket = 0;
  if (::ioctl(socket_, SIOCOUTQNSD, &inSocket) != 0) inSocket = 0;
  return wire_.size() + static_cast<std::size_t>(std::max(inSocket, 0));
}

bool Rfc2217Line::serverPortDrained(Clock::time_point now) const {
  if (!timing_.done(now)) return false;
  if (!lineStateReported_) return true;
  switch (shiftRegister_) {
    case ShiftRegister::empty:
      return true;
    case ShiftRegister::busy:
      return false;
    case ShiftRegister::untold:
      break;
  }
  return now >= timing_.doneAt() + kLineStateGrace;
}

// By the line's rate: what the server's port still has to send, with what
// our side still holds after it, so that the count falls steadily while
// the bytes move and stands still when the server stops reading.
std::size_t Rfc2217Line::backlog() {
  if (!connected() || drained_) return 0;
  const Clock::time_point now = Clock::now();
  timing_.stillQueued(unsent(), now);
  return timing_.left(now);
}

// A server that has never answered a rate question is not asked; a relay's
// batching is then all that is allowed for.
bool Rfc2217Line::settled() {
  pump();
  if (!connected() || settled_) return true;
  if (!transmitterEmpty()) return false;
  if (answersQuestions_ && !askedAfterData_) {
    ask(Clock::now(), true);
    askedAfterData_ = true;
  }
  if (!connected()) return true;
  if (answersQuestions_ && !settleRoundTrip_) return false;  // the answer wakes the wait
  Clock::duration margin = settleRoundTrip_.value_or(Clock::duration::zero());
  if (!lineStateReported_) margin = std::max<Clock::duration>(margin, kRelayBatching);
  settleAt_ = timing_.doneAt() + margin;
  settled_ = Clock::now() >= *settleAt_;
  if (settled_) settleAt_.reset();
  return settled_;
}

}  // namespace platform
