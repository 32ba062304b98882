// The Telnet layer of the RFC 2217 client: libtelnet keeps the option
// negotiation and the 0xFF escaping both ways; the COM-PORT messages, sent
// and read, are ours.

#include <vector>

#include "platform/serial/com_port.h"
#include "platform/serial/rfc2217_line.h"
#include "platform/serial/telnet.h"

namespace platform {

using namespace comport;

namespace {

// What we ask for and what we grant the server: binary both ways, no
// go-ahead, and the COM-PORT option.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {kOption, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

void Rfc2217Line::TelnetFree::operator()(telnet_t* telnet) const {
  telnet_free(telnet);
}

bool Rfc2217Line::startTelnet() {
  telnet_.reset(telnet_init(kOptions, &Rfc2217Line::onTelnetEvent, 0, this));
  if (!telnet_) return false;
  telnet_negotiate(telnet_.get(), TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_.get(), TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_.get(), TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_.get(), TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_.get(), TELNET_WILL, kOption);
  return true;
}

void Rfc2217Line::sendRate(std::uint32_t bitsPerSecond) {
  if (connected()) ++ratesAsked_;
  sendComPort(kSetBaudRate, {static_cast<std::uint8_t>(bitsPerSecond >> 24),
                             static_cast<std::uint8_t>(bitsPerSecond >> 16),
                             static_cast<std::uint8_t>(bitsPerSecond >> 8),
                             static_cast<std::uint8_t>(bitsPerSecond)});
}

void Rfc2217Line::sendComPort(std::uint8_t command, std::initializer_list<std::uint8_t> value) {
  if (!connected()) return;
  std::vector<std::uint8_t> message{command};
  message.insert(message.end(), value);
  telnet_subnegotiation(telnet_.get(), kOption, reinterpret_cast<const char*>(message.data()),
                        message.size());
}

void Rfc2217Line::onTelnetEvent(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<Rfc2217Line*>(self)->handleEvent(*event);
}

// Telnet warnings and errors (a malformed sequence from the server) are
// passed over: libtelnet drops the sequence and reads on.
void Rfc2217Line::handleEvent(const telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA:
      received_.add(event.data.buffer, event.data.size);
      break;
    case TELNET_EV_SEND:
      wire_.append(event.data.buffer, event.data.size);
      break;
    case TELNET_EV_DO:
      if (event.neg.telopt == kOption) comPort_ = Acceptance::accepted;
      break;
    case TELNET_EV_DONT:
      if (event.neg.telopt == kOption) comPort_ = Acceptance::refused;
      break;
    case TELNET_EV_SUBNEGOTIATION:
      if (event.sub.telopt == kOption) {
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
    // A server that looks at the lines now and then may see only the
    // trailing edge of a ring.
    ringSeen_ = ringSeen_ || (message[1] & (kRingIndicator | kTrailingEdgeRing)) != 0;
    if (!modemStateKnown_ && problem_.ends_with(kNoModemState)) problem_.clear();
    modemStateKnown_ = true;
  } else if (size >= 2 && message[0] == kNotifyLineState) {
    noteLineState(message[1]);
  } else if (size >= 5 && message[0] == kServerSetBaudRate) {
    noteRateAnswer();
    // The server answers in order: only the answer to the last request
    // tells the rate the port runs at now.
    if (ratesAnswered_ < ratesAsked_) return;
    const std::uint32_t rate = static_cast<std::uint32_t>(message[1]) << 24 |
                               static_cast<std::uint32_t>(message[2]) << 16 |
                               static_cast<std::uint32_t>(message[3]) << 8 | message[4];
    timing_.setRate(rate);
    rateTold_ = rateTold_ || rate != 0;
  }
}

// The server answers in order, so the answer to a question also tells
// that the bytes sent before it were read.
void Rfc2217Line::noteRateAnswer() {
  if (ratesAnswered_ < ratesAsked_) ++ratesAnswered_;
  if (!question_ || ratesAnswered_ < question_->serial) return;
  answersQuestions_ = true;
  if (question_->afterData)
    settleRoundTrip_ = std::chrono::steady_clock::now() - question_->askedAt;
  question_.reset();
}

// A server that knows nothing of line state never says the shift register
// is empty: only one that has said so is waited for.
void Rfc2217Line::noteLineState(std::uint8_t state) {
  bool empty = (state & kShiftRegisterEmpty) != 0;
  lineStateReported_ = lineStateReported_ || empty;
  shiftRegister_ = empty ? ShiftRegister::empty : ShiftRegister::busy;
}

}  // namespace platform
