// The simulated modem's line and call: bytes crossing at the line rate,
// DTR and carrier detect as the profile sets them, the escapes, the dial
// outcomes, incoming calls, and the caller at the far end.
#include "sim/sim_modem.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <utility>

namespace sim {
namespace {

// Ticks from a dial to the modem's answer, and to its ring report.
constexpr std::uint64_t kAnswerDelay = 10;
constexpr std::uint64_t kRingingDelay = 4;
// Ticks from the caller seeing their cue to their first key.
constexpr std::uint64_t kReactionDelay = 3;
// The guard time of the escape, in ticks.
constexpr double kGuardTicks = modem::hayes::kGuardSeconds * platform::kTicksPerSecond;
constexpr char kTiesEscape[] = "+++AT";
// The numeric codes of the results this modem says beyond the door's
// table (kResultCodes); the door reads each code as a CONNECT at a rate.
constexpr std::pair<std::string_view, int> kOwnCodes[] = {
    {"CONNECT 2400", 10}, {"RINGING", 11}, {modem::hayes::kVoice, 12}};

}  // namespace

SimModem::SimModem(platform::Clock& clock) : clock_(clock) {}

platform::Outcome SimModem::open() {
  open_ = !failOpen_;
  return open_ ? platform::Outcome() : platform::Outcome::failed(problem_);
}

void SimModem::setOnline(bool online) {
  callUp_ = dataMode_ = carrierDetect_ = online;
  offHook_ = dialling_ = false;
}

// A rate of 0 is recorded but not put in force, since offer() divides by the rate.
void SimModem::setRate(std::uint32_t bitsPerSecond) {
  rates_.push_back(bitsPerSecond);
  if (bitsPerSecond != 0) rate_ = bitsPerSecond;
}

// A lost line overrides a profile that forces carrier detect on.
bool SimModem::carrier() {
  if (lost()) return false;
  return active_.carrierFollows ? carrierDetect_ : true;
}

void SimModem::loseLine(const std::string& why) {
  lineLost_ = true;
  problem_ = why;
  inFlight_.clear();
}

void SimModem::giveUp(const std::string& why) {
  givenUp_ = true;
  problem_ = "modem: " + why;
}

// The modem goes on as if the call were up until the far side's carrier
// has been gone for S10: what the door sends meanwhile reaches nobody.
void SimModem::dropCarrier() {
  if (!callUp_) {
    carrierDetect_ = false;
    return;
  }
  farSideGone_ = true;
  typing_.clear();
  const auto delay = static_cast<std::uint64_t>(
      std::ceil(active_.carrierLossDelay * platform::kTicksPerSecond / 10));
  if (delay == 0) {
    giveUpCall();
  } else {
    schedule(delay, [this] { giveUpCall(); });
  }
}

void SimModem::giveUpCall() {
  if (!callUp_ || !farSideGone_) return;
  callUp_ = dataMode_ = farSideGone_ = false;
  result("NO CARRIER");
  if (resultLead_ == 0) {
    carrierDetect_ = false;
    return;
  }
  schedule(resultLead_, [this] {
    if (!callUp_) carrierDetect_ = false;
  });
}

void SimModem::dropCarrierAfter(std::uint64_t delayTicks) {
  schedule(delayTicks, [this] { dropCarrier(); });
}

// Only a drop acts. At dtrMode 2 or more the call ends without a "NO CARRIER"; at 1 it stays up
// and the modem answers OK from command mode.
void SimModem::setDtr(bool raised) {
  dtr_.push_back(raised);
  dtrRaised_ = raised;
  if (raised) return;
  if (active_.dtrMode >= 2) {
    hangUpCall();
  } else if (active_.dtrMode == 1 && callUp_ && dataMode_) {
    enterCommandMode();
  }
}

void SimModem::hangUpCall() {
  callUp_ = dataMode_ = carrierDetect_ = farSideGone_ = false;
  offHook_ = dialling_ = false;
  typing_.clear();
}

void SimModem::goOffHook() {
  offHook_ = true;
  incoming_ = false;
  riOffAt_ = 0;
}

void SimModem::enterCommandMode() {
  dataMode_ = false;
  pluses_ = 0;
  lines_.forgetCharacterBefore();
  reply("OK");
}

// Returns false only when the buffer is full; on a lost line the byte is accepted and discarded,
// so the sender never waits for room there.
bool SimModem::offer(std::uint8_t byte) {
  if (lost()) return true;
  if (capacity_ != 0 && inFlight_.size() >= capacity_) return false;
  // A byte starts crossing now or when the one before it is through, whichever is later. At 2400
  // bits/s each takes 1/240 second, so bytes offered together arrive spaced by that much. Carrier
  // is noted here, at sending, because it may have changed by arrival.
  const double start = std::max(static_cast<double>(clock_.ticks()), lineFreeAt_);
  lineFreeAt_ = start + 10.0 * platform::kTicksPerSecond / rate_;
  inFlight_.push_back({byte, lineFreeAt_, carrier()});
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

// A modem that hangs up on DTR takes nothing while DTR is low.
void SimModem::arrive(const Byte& byte) {
  if (active_.dtrMode >= 2 && !dtrRaised_) return;
  if (callUp_ && dataMode_) {
    dataByte(byte);
    return;
  }
  commandText_ += static_cast<char>(byte.value);
  commandByte(byte);
}

void SimModem::dataByte(const Byte& byte) {
  if (!farSideGone_) callerSees(byte.value);
  if (active_.escape == Escape::GuardTime) watchGuardTimeEscape(byte);
  if (active_.escape == Escape::Ties) watchTiesEscape(byte.value);
  lastDataAt_ = byte.arrivesAt;
}

// Three "+" less than a guard time apart after a guard time of silence,
// then a guard time of silence: online command mode.
void SimModem::watchGuardTimeEscape(const Byte& byte) {
  const bool silentBefore = byte.arrivesAt - lastDataAt_ >= kGuardTicks;
  if (byte.value != '+') {
    pluses_ = 0;
  } else if (pluses_ == 0 && silentBefore) {
    pluses_ = 1;
  } else if (pluses_ > 0 && pluses_ < 3 && !silentBefore) {
    // Only the second and third plus count here. A fourth, or one after a pause, resets the count
    // to 0.
    ++pluses_;
  } else {
    pluses_ = 0;
  }
  if (pluses_ != 3) return;
  const double at = byte.arrivesAt;
  // Rounded up so the check can't come before the full guard time: a due time of 118.5 becomes
  // tick 119. The min() keeps the unsigned delay from wrapping when that tick has already passed.
  const auto due = static_cast<std::uint64_t>(std::ceil(at + kGuardTicks));
  schedule(due - std::min(due, clock_.ticks()), [this, at] {
    // Any later data byte moves lastDataAt_, which cancels the escape. Exact comparison works
    // because both values are copies of one arrival time.
    if (pluses_ == 3 && lastDataAt_ == at && callUp_ && dataMode_) enterCommandMode();
  });
}

// "+++AT" in the data: what follows, up to CR, is a command.
void SimModem::watchTiesEscape(std::uint8_t byte) {
  recentData_ += static_cast<char>(std::toupper(byte));
  if (recentData_.size() > sizeof kTiesEscape - 1) recentData_.erase(0, 1);
  if (recentData_ != kTiesEscape) return;
  recentData_.clear();
  dataMode_ = false;
  lines_.startLine();
  lineStray_ = true;
}

void SimModem::callerSees(std::uint8_t byte) {
  transcript_ += static_cast<char>(byte);
  if (step_ >= script_.size()) return;
  const CallerStep& step = script_[step_];
  // The search starts after the previous match, so text that satisfied one step can't satisfy the
  // next. One byte completes at most one step.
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

// Off-hook on a line that an incoming call rings answers that call
// (glare): its caller, ready for it, makes the connection.
void SimModem::dial() {
  dialling_ = true;
  offHook_ = false;
  riOffAt_ = 0;
  if (incoming_) {
    incoming_ = false;
    schedule(kAnswerDelay, [this] {
      if (dialling_) connect();
    });
    return;
  }
  DialOutcome outcome = dials_ < outcomes_.size() ? outcomes_[dials_] : DialOutcome::Silence;
  ++dials_;
  const auto answerWith = [this](const std::string& text) {
    schedule(kAnswerDelay, [this, text] {
      if (!dialling_) return;
      dialling_ = false;
      result(text);
    });
  };
  switch (outcome) {
    case DialOutcome::Connect:
      schedule(kRingingDelay, [this] { result("RINGING"); });
      schedule(kAnswerDelay, [this] {
        if (dialling_) connect();
      });
      break;
    case DialOutcome::ConnectWithoutCarrier:
      answerWith("CONNECT 2400");
      break;
    case DialOutcome::Busy:
      answerWith("BUSY");
      break;
    case DialOutcome::NoDialTone:
      answerWith("NO DIAL TONE");
      break;
    case DialOutcome::Voice:
      answerWith(std::string(modem::hayes::kVoice));
      break;
    case DialOutcome::NoCarrier:
      answerWith("NO CARRIER");
      break;
    case DialOutcome::NoAnswer:
      answerWith("NO ANSWER");
      break;
    case DialOutcome::Silence:
      break;
  }
}

void SimModem::connect() {
  dialling_ = false;
  callUp_ = dataMode_ = carrierDetect_ = true;
  pluses_ = 0;
  lastDataAt_ = static_cast<double>(clock_.ticks());
  riOffAt_ = 0;
  result("CONNECT 2400");
}

void SimModem::callIn(std::uint64_t delayTicks, int rings, std::uint64_t period) {
  schedule(delayTicks, [this, rings, period] {
    incoming_ = true;
    ringsOfCall_ = 0;
    ring(rings, period);
  });
}

// A line that is off-hook or carries a call is busy for the one calling
// in: that call never rings.
void SimModem::ring(int left, std::uint64_t period) {
  if (!incoming_) return;
  if (left <= 0 || !onHookIdle()) {
    incoming_ = false;
    return;
  }
  riSeen_ = true;
  riOffAt_ = clock_.ticks() + static_cast<std::uint64_t>(2 * platform::kTicksPerSecond);
  schedule(period, [this, left, period] { ring(left - 1, period); });
  if (active_.dtrMode >= 2 && !dtrRaised_) return;
  ++rings_;
  ++ringsOfCall_;
  result("RING");
  if (active_.autoAnswer == 0 || ringsOfCall_ < active_.autoAnswer) return;
  schedule(kAnswerDelay, [this] {
    if (incoming_ && onHookIdle()) answer();
  });
}

bool SimModem::ringIndicated() {
  const bool on = riSeen_ || clock_.ticks() < riOffAt_;
  riSeen_ = false;
  return on && !lost();
}

std::string SimModem::resultText(const std::string& text) const {
  if (active_.quiet) return {};
  if (active_.verbose) return "\r\n" + text + "\r\n";
  for (const modem::hayes::ResultCode& entry : modem::hayes::kResultCodes) {
    if (text == entry.text) return std::to_string(entry.code) + "\r";
  }
  for (const auto& [words, code] : kOwnCodes) {
    if (text == words) return std::to_string(code) + "\r";
  }
  return text + "\r";
}

void SimModem::answer() {
  if (!incoming_ || !onHookIdle()) {
    reply("NO CARRIER");
    return;
  }
  incoming_ = false;
  connect();
}

void SimModem::sendLater(const std::string& text, std::uint64_t delayTicks) {
  schedule(delayTicks, [this, text] { sendNow(text); });
}

void SimModem::sendNow(const std::string& text) {
  toDoor_.insert(toDoor_.end(), text.begin(), text.end());
}

void SimModem::schedule(std::uint64_t delayTicks, std::function<void()> event) {
  events_.push_back({clock_.ticks() + delayTicks, std::move(event)});
}

void SimModem::callerTypes() {
  if (typing_.empty() || !callUp_ || !dataMode_ || farSideGone_) return;
  toDoor_.push_back(static_cast<std::uint8_t>(typing_.front()));
  typing_.erase(0, 1);
}

// Must mirror the conditions in tick(), or a wait could skip a change. The result is at least one
// tick ahead, even for an overdue event.
std::optional<std::uint64_t> SimModem::nextChange() const {
  const std::uint64_t next = clock_.ticks() + 1;
  std::optional<std::uint64_t> first;
  const auto consider = [&first](std::uint64_t at) { first = std::min(first.value_or(at), at); };
  if (!inFlight_.empty() && !stalled_ && !lost()) {
    consider(static_cast<std::uint64_t>(std::ceil(inFlight_.front().arrivesAt)));
  }
  if (!typing_.empty() && callUp_ && dataMode_) consider(next);
  for (const Event& event : events_) consider(event.at);
  if (first) return std::max(*first, next);
  return std::nullopt;
}

void SimModem::tick() {
  const std::uint64_t now = clock_.ticks();
  while (!stalled_ && !lost() && !inFlight_.empty() && inFlight_.front().arrivesAt <= now) {
    const Byte byte = inFlight_.front();
    inFlight_.pop_front();
    arrive(byte);
  }
  std::vector<Event> due;
  auto split = std::stable_partition(events_.begin(), events_.end(),
                                     [now](const Event& e) { return e.at > now; });
  // Due events are moved out before any runs, since they may call schedule() and grow events_.
  // What they add waits for a later tick(), even with no delay.
  due.assign(std::make_move_iterator(split), std::make_move_iterator(events_.end()));
  events_.erase(split, events_.end());
  for (Event& event : due) event.run();
  callerTypes();
}

}  // namespace sim
