// The RFC 2217 client: the connection and its opening, the settings sent
// to the server, the carrier it tells, what it sends us, idling on its
// socket, and a connection lost. The Telnet layer and what we send are in
// rfc2217_telnet.cpp and rfc2217_output.cpp.
#include "platform/serial/rfc2217_line.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/serial/com_port.h"
#include "platform/serial/tcp_connect.h"
#include "platform/serial/telnet.h"

namespace platform {

using namespace comport;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kCloseFlushTimeout = std::chrono::seconds(1);
// The rate taken until the server tells the one its port runs at.
constexpr std::uint32_t kAssumedRate = 2400;

}  // namespace

Rfc2217Line::Rfc2217Line(std::string host, std::string port, std::chrono::milliseconds answerLimit)
    : host_(std::move(host)),
      port_(std::move(port)),
      answerLimit_(answerLimit),
      timing_(kAssumedRate) {}

Rfc2217Line::~Rfc2217Line() {
  close();
}

Outcome Rfc2217Line::open() {
  return connectLine() ? Outcome() : Outcome::failed(problem_);
}

bool Rfc2217Line::connectLine() {
  if (connected()) return true;
  close();
  problem_.clear();
  if (!connectSocket()) return false;
  lastHeard_ = Clock::now();
  if (!startTelnet()) {
    close();
    return false;
  }
  if (!awaitAcceptance()) {
    if (connected())
      problem_ = name() + ": the server did not take the COM-PORT option of RFC 2217";
    close();
    return false;
  }
  // The rate the port runs at (a question: a rate of 0 asks for it; a
  // server that answers it can be asked whether it still runs), and the shift
  // register's state where the server reports it: both tell when output
  // has left the port. Without a mask a server may notify only some
  // changes; we want every carrier change and every ring. Many servers tell the modem
  // state when the option is taken; for one that tells only changes we
  // ask for it, as pyserial's client does, and wait a while for the
  // answer: a caller already online would otherwise read as no carrier
  // until the line next changes.
  ask(Clock::now(), false);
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
  carrier_ = ringSeen_ = false;
  modemStateKnown_ = false;
  drained_ = true;
  lookAgainAt_.reset();
  ratesAsked_ = ratesAnswered_ = 0;
  rateTold_ = false;
  answersQuestions_ = false;
  question_.reset();
  settled_ = true;
  askedAfterData_ = false;
  settleRoundTrip_.reset();
  settleAt_.reset();
  lineStateReported_ = false;
  shiftRegister_ = ShiftRegister::untold;
  wire_.clear();
  received_.clear();
}

// The server answers with the rate it really set, which then counts; it
// is known again only then.
void Rfc2217Line::setRate(std::uint32_t bitsPerSecond) {
  pump();
  if (connected()) timing_.setRate(bitsPerSecond);
  rateTold_ = false;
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

bool Rfc2217Line::ringIndicated() {
  pump();
  return std::exchange(ringSeen_, false) && connected();
}

// The time to look again wakes the wait even when it passed before the
// wait began (drawing the screen may take longer than a fast line's
// bytes): the drain has not looked since. A wait that reached it has
// served it, so a loop that asks nothing of the drain does not spin.
void Rfc2217Line::prepareWait(WaitSet& set) {
  flushWire();
  if (!connected()) return;
  watchServer(Clock::now());
  if (!connected()) return;
  set.watchStream(socket_, received_.hasRoom(), !wire_.empty());
  if (!drained_ && lookAgainAt_) set.wakeAt(*lookAgainAt_);
  if (!settled_ && settleAt_) set.wakeAt(*settleAt_);
  if (std::optional<Clock::time_point> at = nextWatch()) set.wakeAt(*at);
}

void Rfc2217Line::afterWait(const WaitSet& set) {
  const Clock::time_point now = Clock::now();
  if (lookAgainAt_ && now >= *lookAgainAt_) lookAgainAt_.reset();
  if (settleAt_ && now >= *settleAt_) settleAt_.reset();
  if (connected() && set.ready(socket_)) pump();
  watchServer(now);
}

std::optional<std::uint8_t> Rfc2217Line::peek() {
  pump();
  return received_.next();
}

std::optional<std::uint8_t> Rfc2217Line::receive() {
  pump();
  return received_.take();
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
  watchServer(Clock::now());
}

void Rfc2217Line::readSocket() {
  char chunk[4096];
  while (connected() && received_.hasRoom()) {
    ssize_t count = ::recv(socket_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (count > 0) {
      lastHeard_ = Clock::now();
      telnet_recv(telnet_.get(), chunk, static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count == 0 || !transient(errno)) lose(count == 0 ? 0 : errno);
    return;
  }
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

}  // namespace platform
