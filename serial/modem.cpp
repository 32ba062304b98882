#include "serial/modem.h"

#include <cmath>

#include "util/text.h"
#include "util/waits.h"

namespace serial {
namespace {

// A burst ends after this many characters even while more keep coming, so
// that a line that never falls silent (noise, a wrong rate) cannot hold the
// dial wait past its time limit; no modem message comes near it.
constexpr std::size_t kMaxBurst = 255;
// How much of the modem's answers is kept for the RING watch.
constexpr std::size_t kAnswersKept = 64;
// How long carrier detect is given to fall after DTR drops, or after ATH0.
constexpr std::uint64_t kCarrierFallTicks = 3 * 18;
// The silence around the escape: more than the usual guard time of one
// second.
constexpr std::uint16_t kGuardTicks = 21;

bool contains(const std::string& text, std::string_view phrase) {
  return text.find(phrase) != std::string::npos;
}

// The first tick after start at which more than seconds have passed.
std::uint64_t firstTickPast(std::uint64_t start, double seconds) {
  if (seconds < 0) return start;
  const std::uint64_t ticks = platform::tickCount(std::floor(seconds * platform::kTicksPerSecond));
  const std::uint64_t left = platform::Idler::kNoDeadline - start;
  return ticks < left ? start + ticks + 1 : platform::Idler::kNoDeadline;
}

}  // namespace

BurstClass classifyBurst(std::string burst, bool badNumberConfigured) {
  util::upperCase(burst);
  BurstClass meaning;
  meaning.voice = badNumberConfigured && contains(burst, "VOICE");
  meaning.noDialTone = contains(burst, "NO DIAL TONE");
  meaning.busy = contains(burst, "BUSY");
  return meaning;
}

bool holdsRing(std::string_view answers) {
  for (std::size_t at = answers.find("RING"); at != std::string_view::npos;
       at = answers.find("RING", at + 1)) {
    const bool lineStart = at == 0 || answers[at - 1] == '\r' || answers[at - 1] == '\n';
    const std::size_t end = at + 4;
    const bool lineEnd = end < answers.size() && (answers[end] == '\r' || answers[end] == '\n');
    if (lineStart && lineEnd) return true;
  }
  return false;
}

Modem::Modem(const config::DoorConfig& config, FossilPort& port, platform::Platform& platform,
             util::StepHook& hook, std::function<void(std::string_view)> showLocal)
    : config_(config),
      port_(port),
      platform_(platform),
      hook_(hook),
      showLocal_(std::move(showLocal)) {}

// The answers to the reset and the initialisation are read, not only
// purged: an incoming call may ring meanwhile.
void Modem::resetAndInitModem() {
  if (config_.modemReset != "NOATZ") {
    port_.sendRaw(config_.modemReset);
    util::waitSeconds(platform_.clock, 1);
    readAnswers();
  }
  if (config_.slowModem == "OFF") {
    port_.sendRaw(config_.modemInit);
    util::waitSeconds(platform_.clock, 1);
    readAnswers();
    return;
  }
  for (char ch : config_.modemInit) {
    port_.sendRaw(std::string_view(&ch, 1));
    util::waitTicks(platform_.clock, 3);
  }
  readAnswers();
}

void Modem::readAnswers() {
  while (port_.peekReceived()) answers_ += static_cast<char>(port_.receiveChar());
  util::upperCase(answers_);
  if (holdsRing(answers_)) ringHeard_ = true;
  if (answers_.size() > kAnswersKept) answers_.erase(0, answers_.size() - kAnswersKept);
  port_.purgeInput();
}

bool Modem::ringHeard() {
  readAnswers();
  return ringHeard_;
}

// DTR is held low for the usual second, and longer while carrier stays;
// a modem set to ignore DTR is then put into command mode and told to
// hang up. What the modem said before DTR rose again belongs to the call
// that ended.
HangUp Modem::confirmedHangUp() {
  platform::Clock& clock = platform_.clock;
  port_.waitLineSettled();
  port_.setDtr(false);
  util::waitSeconds(clock, 1);
  carrierFalls(kCarrierFallTicks - 18);
  port_.setDtr(true);
  port_.purgeInput();
  answers_.clear();
  ringHeard_ = false;
  util::waitSeconds(clock, 1);
  if (port_.lineGone()) return HangUp::LineLost;
  if (!port_.carrierPresent()) return HangUp::Down;
  sendEscapeAndHangUp();
  const bool fell = carrierFalls(kCarrierFallTicks);
  if (port_.lineGone()) return HangUp::LineLost;
  port_.purgeInput();
  return fell ? HangUp::Down : HangUp::StayedUp;
}

// The guard-time escape works on a modem that wants silence around
// "+++"; a TIES modem takes the "+++" followed by the AT command.
void Modem::sendEscapeAndHangUp() {
  port_.waitOutputDrained();
  util::waitTicks(platform_.clock, kGuardTicks);
  port_.sendRaw("+++");
  port_.waitOutputDrained();
  util::waitTicks(platform_.clock, kGuardTicks);
  port_.sendRaw("ATH0\r");
  port_.waitOutputDrained();
}

bool Modem::carrierFalls(std::uint64_t ticks) {
  const std::uint64_t deadline = platform_.clock.ticks() + ticks;
  for (;;) {
    hook_.betweenSteps();
    if (!port_.carrierPresent()) return true;
    if (port_.lineGone() || platform_.clock.ticks() >= deadline) return false;
    platform_.idler.idleUntil(deadline);
  }
}

DialResult Modem::awaitDialResult(int& attemptCount) {
  platform::Clock& clock = platform_.clock;
  const std::uint64_t deadline = firstTickPast(clock.ticks(), config_.modemTimeout);
  readAnswers();
  if (ringHeard_) return DialResult::IncomingCall;
  for (;;) {
    hook_.betweenSteps();
    if (port_.lineGone()) return DialResult::LineLost;
    if (clock.ticks() >= deadline) return DialResult::Failed;
    std::string burst;
    while (burst.size() < kMaxBurst && port_.peekReceived()) {
      burst += static_cast<char>(port_.receiveChar());
      util::waitTicks(clock, 1);
    }
    if (!burst.empty()) {
      util::upperCase(burst);
      showLocal_(burst);
      BurstClass meaning = classifyBurst(burst, config_.badNumberConfigured);
      if (meaning.voice) return DialResult::Voice;
      if (meaning.noDialTone) --attemptCount;
      if (meaning.busy) return DialResult::Failed;
    }
    if (port_.carrierPresent()) {
      util::waitSeconds(clock, 2);
      return DialResult::Connected;
    }
    if (burst.empty()) platform_.idler.idleUntil(deadline);
  }
}

}  // namespace serial
