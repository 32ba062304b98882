#include "sim/sim_modem.h"

#include <algorithm>

namespace sim {
namespace {

// Ticks from a dial to the modem's answer.
constexpr std::uint64_t kAnswerDelay = 10;
// Ticks from the caller seeing their cue to their first key.
constexpr std::uint64_t kReactionDelay = 3;

}  // namespace

SimModem::SimModem(platform::Clock& clock) : clock_(clock) {}

bool SimModem::open() {
  open_ = !failOpen_;
  return open_;
}

void SimModem::dropCarrier() {
  online_ = carrier_ = false;
}

void SimModem::dropCarrierAfter(std::uint64_t delayTicks) {
  schedule(delayTicks, [this] { dropCarrier(); });
}

void SimModem::setDtr(bool raised) {
  dtr_.push_back(raised);
  dtrRaised_ = raised;
  if (raised) return;
  if (online_) transcript_.resize(transcript_.size() - std::min(pendingOut_, transcript_.size()));
  pendingOut_ = 0;
  dropCarrier();
}

void SimModem::giveUp(const std::string& why) {
  givenUp_ = true;
  problem_ = "modem: " + why;
}

bool SimModem::offer(std::uint8_t byte) {
  if (givenUp_) return true;
  if (capacity_ != 0 && pendingOut_ >= capacity_) return false;
  ++pendingOut_;
  fromDoor(byte);
  return true;
}

std::optional<std::uint8_t> SimModem::peek() {
  if (toDoor_.empty()) return std::nullopt;
  return toDoor_.front();
}

std::optional<std::uint8_t> SimModem::receive() {
  if (toDoor_.empty()) return std::nullopt;
  std::uint8_t byte = toDoor_.front();
  toDoor_.pop_front();
  return byte;
}

void SimModem::purgeInput() {
  ++purges_;
  toDoor_.clear();
}

void SimModem::fromDoor(std::uint8_t byte) {
  if (!online_) {
    commandByte(byte);
    return;
  }
  transcript_ += static_cast<char>(byte);
  if (step_ >= script_.size()) return;
  const CallerStep& step = script_[step_];
  std::size_t found = transcript_.find(step.expect, matchFrom_);
  if (found == std::string::npos) return;
  matchFrom_ = found + step.expect.size();
  ++step_;
  if (step.dropCarrier) {
    schedule(kReactionDelay, [this] { dropCarrier(); });
  } else if (step.stopReading) {
    schedule(kReactionDelay, [this] { stopReading(); });
  } else {
    std::string keys = step.type;
    schedule(kReactionDelay, [this, keys] { typing_ += keys; });
  }
}

void SimModem::commandByte(std::uint8_t byte) {
  if (byte == '\n') return;
  if (byte != '\r') {
    commandLine_ += static_cast<char>(byte);
    return;
  }
  commands_.push_back(commandLine_);
  bool isDial = commandLine_.rfind("ATD", 0) == 0;
  commandLine_.clear();
  if (isDial) {
    dial();
  } else {
    sendLater("\r\nOK\r\n", 1);
  }
}

void SimModem::dial() {
  DialOutcome outcome = dials_ < outcomes_.size() ? outcomes_[dials_] : DialOutcome::Silence;
  ++dials_;
  switch (outcome) {
    case DialOutcome::Connect:
      schedule(kAnswerDelay, [this] { online_ = carrier_ = true; });
      sendLater("\r\nCONNECT 2400\r\n", kAnswerDelay);
      break;
    case DialOutcome::ConnectWithoutCarrier:
      sendLater("\r\nCONNECT 2400\r\n", kAnswerDelay);
      break;
    case DialOutcome::Busy:
      sendLater("\r\nBUSY\r\n", kAnswerDelay);
      break;
    case DialOutcome::NoDialTone:
      sendLater("\r\nNO DIAL TONE\r\n", kAnswerDelay);
      break;
    case DialOutcome::Voice:
      sendLater("\r\nVOICE\r\n", kAnswerDelay);
      break;
    case DialOutcome::Silence:
      break;
  }
}

void SimModem::sendLater(const std::string& text, std::uint64_t delayTicks) {
  schedule(delayTicks, [this, text] { toDoor_.insert(toDoor_.end(), text.begin(), text.end()); });
}

void SimModem::schedule(std::uint64_t delayTicks, std::function<void()> event) {
  events_.push_back({clock_.ticks() + delayTicks, std::move(event)});
}

void SimModem::callerTypes() {
  if (typing_.empty() || !online_) return;
  toDoor_.push_back(static_cast<std::uint8_t>(typing_.front()));
  typing_.erase(0, 1);
}

std::optional<std::uint64_t> SimModem::nextChange() const {
  const std::uint64_t next = clock_.ticks() + 1;
  if ((pendingOut_ > 0 && !stalled_) || (!typing_.empty() && online_)) return next;
  std::optional<std::uint64_t> first;
  for (const Event& event : events_) first = std::min(first.value_or(event.at), event.at);
  if (first) return std::max(*first, next);
  return std::nullopt;
}

void SimModem::tick() {
  if (!stalled_) pendingOut_ = 0;
  std::uint64_t now = clock_.ticks();
  std::vector<Event> due;
  auto split = std::stable_partition(events_.begin(), events_.end(),
                                     [now](const Event& e) { return e.at > now; });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(events_.end()));
  events_.erase(split, events_.end());
  for (Event& event : due) event.run();
  callerTypes();
}

}  // namespace sim
