// The RFC 2217 client. libtelnet keeps the Telnet layer (option
// negotiation, 0xFF escaping both ways); the COM-PORT messages and the
// transmit queue are ours.
// (libtelnet.h needs size_t declared before it; our header brings it.)
#include "platform/serial/rfc2217_line.h"

#include <libtelnet.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned char kComPortOption = 44;
constexpr auto kCloseFlushTimeout = std::chrono::seconds(1);
// The rate taken until the server tells the one its port runs at.
constexpr std::uint32_t kAssumedRate = 2400;
// A server that reports its line state but says nothing of a burst (it
// looked at its port too seldom to see it busy) is believed empty this
// long after the bytes could have crossed.
constexpr auto kLineStateGrace = std::chrono::seconds(2);
// How often a drain looks whether the server has acknowledged what it was
// sent: no event tells, and a server may hold its acknowledgement back for
// some tens of milliseconds.
constexpr auto kAcknowledgementLook = std::chrono::milliseconds(5);
// Offered bytes beyond this wait: the line refuses them, as a full FOSSIL
// transmit buffer does.
constexpr std::size_t kTransmitLimit = 4096;
// Beyond this the socket is left unread, so the server is held back by TCP
// rather than anything being dropped.
constexpr std::size_t kReceiveLimit = 65536;

// COM-PORT commands, client to server; the server answers with the same
// code plus 100.
enum : std::uint8_t {
  kSetBaudRate = 1,
  kSetDataSize = 2,
  kSetParity = 3,
  kSetStopSize = 4,
  kSetControl = 5,
  kNotifyModemStateRequest = 7,
  kSetLineStateMask = 10,
  kSetModemStateMask = 11,
  kPurgeData = 12,
  kServerSetBaudRate = 101,
  kNotifyLineState = 106,
  kNotifyModemState = 107,
};
constexpr std::uint8_t kParityNone = 1;
constexpr std::uint8_t kOneStopBit = 1;
constexpr std::uint8_t kDtrOn = 8;
constexpr std::uint8_t kDtrOff = 9;
constexpr std::uint8_t kPurgeReceiveBuffer = 1;
constexpr std::uint8_t kCarrierDetect = 0x80;
constexpr std::uint8_t kShiftRegisterEmpty = 0x40;
constexpr std::string_view kNoModemState =
    "the server sent no modem state; carrier reads as absent until it does";

// What we ask for and what we grant the server: binary both ways, no
// go-ahead, and the COM-PORT option.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {kComPortOption, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

int millisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for events on a socket until the deadline; false when it passed.
bool waitFor(int socket, short events, Clock::time_point deadline) {
  pollfd watch{socket, events, 0};
  int ready;
  do {
    ready = ::poll(&watch, 1, millisecondsUntil(deadline));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

bool transient(int errorNumber) {
  return errorNumber == EAGAIN || errorNumber == EWOULDBLOCK || errorNumber == EINTR;
}

// A server that stops answering (a frozen host, a cut in the network) is
// noticed by the kernel within about a minute: probes while the line is
// quiet, and a limit on how long sent data may wait for its
// acknowledgement.
void keepWatch(int socket) {
  int on = 1, idleSeconds = 20, intervalSeconds = 10, probes = 4;
  unsigned int unacknowledgedMillis = 60000;
  ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds);
  ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds);
  ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
  ::setsockopt(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacknowledgedMillis,
               sizeof unacknowledgedMillis);
}

// A non-blocking connection to one address, ready by the deadline, or -1
// with the reason in error.
int connectTo(const addrinfo& address, Clock::time_point deadline, int& error) {
  int socket = ::socket(address.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket < 0) {
    error = errno;
    return -1;
  }
  error = 0;
  if (::connect(socket, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS && !waitFor(socket, POLLOUT, deadline)) {
      error = ETIMEDOUT;
    } else if (error == EINPROGRESS) {
      socklen_t length = sizeof error;
      if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    }
  }
  if (error != 0) {
    ::close(socket);
    return -1;
  }
  // Echoed keystrokes and COM-PORT commands are single small packets.
  int on = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  keepWatch(socket);
  return socket;
}

}  // namespace

void Rfc2217Line::TelnetFree::operator()(telnet_t* telnet) const {
  telnet_free(telnet);
}

Rfc2217Line::Rfc2217Line(std::string host, std::string port, std::chrono::milliseconds answerLimit)
    : host_(std::move(host)),
      port_(std::move(port)),
      answerLimit_(answerLimit),
      timing_(kAssumedRate) {}

Rfc2217Line::~Rfc2217Line() {
  close();
}

bool Rfc2217Line::open() {
  if (connected()) return true;
  close();
  problem_.clear();
  if (!connectSocket()) return false;
  telnet_.reset(telnet_init(kOptions, &Rfc2217Line::onTelnetEvent, 0, this));
  if (!telnet_) {
    close();
    return false;
  }
  telnet_negotiate(telnet_.get(), TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_.get(), TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_.get(), TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_.get(), TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_.get(), TELNET_WILL, kComPortOption);
  if (!awaitAcceptance()) {
    if (connected())
      problem_ = name() + ": the server did not take the COM-PORT option of RFC 2217";
    close();
    return false;
  }
  // The rate the port runs at (a rate of 0 asks for it), and the shift
  // register's state where the server reports it: both tell when output
  // has left the port. Without a mask a server may notify only some
  // changes; we want every carrier change. Many servers tell the modem
  // state when the option is taken; for one that tells only changes we
  // ask for it, as pyserial's client does, and wait a while for the
  // answer: a caller already online would otherwise read as no carrier
  // until the line next changes.
  sendRate(0);
  sendComPort(kSetLineStateMask, {kShiftRegisterEmpty});
  sendComPort(kSetModemStateMask, {0xFF});
  sendComPort(kNotifyModemStateRequest, {});
  flushWire();
  awaitModemState();
  return connected();
}

bool Rfc2217Line::connectSocket() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (int error = ::getaddrinfo(host_.c_str(), port_.c_str(), &hints, &found)) {
    problem_ = name() + ": " + ::gai_strerror(error);
    return false;
  }
  Clock::time_point deadline = Clock::now() + answerLimit_;
  int error = 0;
  for (addrinfo* address = found; address && socket_ < 0; address = address->ai_next) {
    socket_ = connectTo(*address, deadline, error);
  }
  ::freeaddrinfo(found);
  if (socket_ < 0) problem_ = name() + ": " + std::strerror(error);
  return socket_ >= 0;
}

bool Rfc2217Line::awaitAcceptance() {
  Clock::time_point deadline = Clock::now() + answerLimit_;
  while (connected() && comPort_ == Acceptance::pending) {
    pump();
    if (!connected() || comPort_ != Acceptance::pending) break;
    if (!waitFor(socket_, wire_.empty() ? POLLIN : POLLIN | POLLOUT, deadline)) break;
  }
  return connected() && comPort_ == Acceptance::accepted;
}

void Rfc2217Line::awaitModemState() {
  Clock::time_point deadline = Clock::now() + answerLimit_;
  while (connected() && !modemStateKnown_) {
    pump();
    if (!connected() || modemStateKnown_) break;
    if (!waitFor(socket_, wire_.empty() ? POLLIN : POLLIN | POLLOUT, deadline)) break;
  }
  if (connected() && !modemStateKnown_) {
    problem_ = name() + ": " + std::string(kNoModemState);
  }
}

// Sends what is still queued, a second at most, so that the last words to
// the caller are not cut off.
void Rfc2217Line::close() {
  Clock::time_point deadline = Clock::now() + kCloseFlushTimeout;
  while (connected() && !wire_.empty()) {
    flushWire();
    if (!connected() || wire_.empty() || !waitFor(socket_, POLLOUT, deadline)) break;
  }
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  telnet_.reset();
  comPort_ = Acceptance::pending;
  carrier_ = false;
  modemStateKnown_ = false;
  drained_ = true;
  lookAgainAt_.reset();
  rateAnswersDue_ = 0;
  lineStateReported_ = false;
  shiftRegister_ = ShiftRegister::untold;
  wire_.clear();
  received_.clear();
}

void Rfc2217Line::sendRate(std::uint32_t bitsPerSecond) {
  if (connected()) ++rateAnswersDue_;
  sendComPort(kSetBaudRate, {static_cast<std::uint8_t>(bitsPerSecond >> 24),
                             static_cast<std::uint8_t>(bitsPerSecond >> 16),
                             static_cast<std::uint8_t>(bitsPerSecond >> 8),
                             static_cast<std::uint8_t>(bitsPerSecond)});
}

// The server answers with the rate it really set, which then counts.
void Rfc2217Line::setRate(std::uint32_t bitsPerSecond) {
  pump();
  if (connected()) timing_.setRate(bitsPerSecond);
  sendRate(bitsPerSecond);
  sendComPort(kSetDataSize, {8});
  sendComPort(kSetParity, {kParityNone});
  sendComPort(kSetStopSize, {kOneStopBit});
  flushWire();
}

void Rfc2217Line::setDtr(bool raised) {
  pump();
  sendComPort(kSetControl, {raised ? kDtrOn : kDtrOff});
  flushWire();
}

bool Rfc2217Line::carrier() {
  pump();
  return connected() && carrier_;
}

// Collected in the Telnet queue; sent when the door waits, drains or
// idles.
bool Rfc2217Line::offer(std::uint8_t byte) {
  if (!connected()) return true;
  if (wire_.size() >= kTransmitLimit) flushWire();
  if (!connected()) return true;
  if (wire_.size() >= kTransmitLimit) return false;
  telnet_send(telnet_.get(), reinterpret_cast<const char*>(&byte), 1);
  timing_.handed(1, Clock::now());
  drained_ = false;
  shiftRegister_ = ShiftRegister::untold;
  return true;
}

// Our socket's queue first (what the server has not acknowledged may not
// have reached it): bytes it still holds take their time on the line after
// it.
bool Rfc2217Line::transmitterEmpty() {
  pump();
  if (!connected() || drained_) return true;
  Clock::time_point now = Clock::now();
  if (std::size_t queued = unsent()) {
    timing_.stillQueued(queued, now);
    lookAgainAt_ = std::max(timing_.doneAt(), now + kAcknowledgementLook);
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

// The time to look again wakes the wait even when it passed before the
// wait began (drawing the screen may take longer than a fast line's
// bytes): the drain has not looked since. A wait that reached it has
// served it, so a loop that asks nothing of the drain does not spin.
void Rfc2217Line::prepareWait(WaitSet& set) {
  flushWire();
  if (!connected()) return;
  set.watchStream(socket_, received_.size() < kReceiveLimit, !wire_.empty());
  if (!drained_ && lookAgainAt_) set.wakeAt(*lookAgainAt_);
}

void Rfc2217Line::afterWait(const WaitSet& set) {
  if (lookAgainAt_ && Clock::now() >= *lookAgainAt_) lookAgainAt_.reset();
  if (connected() && set.ready(socket_)) pump();
}

std::size_t Rfc2217Line::unsent() const {
  int inSocket = 0;
  if (::ioctl(socket_, SIOCOUTQ, &inSocket) != 0) inSocket = 0;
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

// What our side still holds, else what the server's port still has to
// send by the line's rate.
std::size_t Rfc2217Line::backlog() {
  if (!connected() || drained_) return 0;
  std::size_t queued = unsent();
  return queued > 0 ? queued : timing_.left(Clock::now());
}

std::optional<std::uint8_t> Rfc2217Line::peek() {
  pump();
  if (received_.empty()) return std::nullopt;
  return received_.front();
}

std::optional<std::uint8_t> Rfc2217Line::receive() {
  std::optional<std::uint8_t> byte = peek();
  if (byte) received_.pop_front();
  return byte;
}

void Rfc2217Line::purgeInput() {
  pump();
  received_.clear();
  sendComPort(kPurgeData, {kPurgeReceiveBuffer});
  flushWire();
}

void Rfc2217Line::giveUp(const std::string& why) {
  if (connected()) drop(name() + ": " + why);
}

void Rfc2217Line::pump() {
  flushWire();
  readSocket();
  flushWire();
}

void Rfc2217Line::readSocket() {
  char chunk[4096];
  while (connected() && received_.size() < kReceiveLimit) {
    ssize_t count = ::recv(socket_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (count > 0) {
      telnet_recv(telnet_.get(), chunk, static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count == 0 || !transient(errno)) lose(count == 0 ? 0 : errno);
    return;
  }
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

void Rfc2217Line::sendComPort(std::uint8_t command, std::initializer_list<std::uint8_t> value) {
  if (!connected()) return;
  std::vector<std::uint8_t> message{command};
  message.insert(message.end(), value);
  telnet_subnegotiation(telnet_.get(), kComPortOption,
                        reinterpret_cast<const char*>(message.data()), message.size());
}

void Rfc2217Line::lose(int errorNumber) {
  drop(name() + ": the connection was lost (" +
       (errorNumber ? std::strerror(errorNumber) : "closed by the server") + ")");
}

// The socket is closed at once so that an idle wait on it does not spin;
// what was received before stays readable.
void Rfc2217Line::drop(const std::string& why) {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  carrier_ = false;
  wire_.clear();
  problem_ = why;
}

std::string Rfc2217Line::name() const {
  bool ipv6 = host_.find(':') != std::string::npos;
  return "rfc2217://" + (ipv6 ? "[" + host_ + "]" : host_) + ":" + port_;
}

void Rfc2217Line::onTelnetEvent(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<Rfc2217Line*>(self)->handleEvent(*event);
}

// Telnet warnings and errors (a malformed sequence from the server) are
// passed over: libtelnet drops the sequence and reads on.
void Rfc2217Line::handleEvent(const telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA:
      received_.insert(received_.end(), event.data.buffer, event.data.buffer + event.data.size);
      break;
    case TELNET_EV_SEND:
      wire_.append(event.data.buffer, event.data.size);
      break;
    case TELNET_EV_DO:
      if (event.neg.telopt == kComPortOption) comPort_ = Acceptance::accepted;
      break;
    case TELNET_EV_DONT:
      if (event.neg.telopt == kComPortOption) comPort_ = Acceptance::refused;
      break;
    case TELNET_EV_SUBNEGOTIATION:
      if (event.sub.telopt == kComPortOption) {
        handleComPort(reinterpret_cast<const std::uint8_t*>(event.sub.buffer), event.sub.size);
      }
      break;
    default:
      break;
  }
}

// Of the server's messages the modem state, the line state and the rate
// it set matter; the echoes of our other settings are not examined.
void Rfc2217Line::handleComPort(const std::uint8_t* message, std::size_t size) {
  if (size >= 2 && message[0] == kNotifyModemState) {
    carrier_ = (message[1] & kCarrierDetect) != 0;
    if (!modemStateKnown_ && problem_.ends_with(kNoModemState)) problem_.clear();
    modemStateKnown_ = true;
  } else if (size >= 2 && message[0] == kNotifyLineState) {
    noteLineState(message[1]);
  } else if (size >= 5 && message[0] == kServerSetBaudRate) {
    // The server answers in order: only the answer to the last request
    // tells the rate the port runs at now.
    if (rateAnswersDue_ > 0 && --rateAnswersDue_ > 0) return;
    timing_.setRate(static_cast<std::uint32_t>(message[1]) << 24 |
                    static_cast<std::uint32_t>(message[2]) << 16 |
                    static_cast<std::uint32_t>(message[3]) << 8 | message[4]);
  }
}

// A server that knows nothing of line state never says the shift register
// is empty: only one that has said so is waited for.
void Rfc2217Line::noteLineState(std::uint8_t state) {
  bool empty = (state & kShiftRegisterEmpty) != 0;
  lineStateReported_ = lineStateReported_ || empty;
  shiftRegister_ = empty ? ShiftRegister::empty : ShiftRegister::busy;
}

}  // namespace platform
