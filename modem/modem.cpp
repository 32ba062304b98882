#include "modem/modem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "config/words.h"
#include "platform/waits.h"
#include "util/text.h"

namespace modem {
namespace {

// A burst ends after this many characters even while more keep coming, so
// that a line that never falls silent (noise, a wrong rate) cannot hold the
// dial wait past its time limit; no modem message comes near it.
constexpr std::size_t kMaxBurst = 255;
// How much of one line of the modem's answers is kept, its end: more than
// any result, so that one after a long tail of the caller's is whole.
constexpr std::size_t kLineKept = 64;
// How long carrier detect is given to fall after DTR drops, or after ATH0.
constexpr std::uint64_t kCarrierFallTicks = 3 * 18;
// The silence around the escape: more than the usual guard time.
constexpr std::uint16_t kGuardTicks = 21;
static_assert(kGuardTicks > hayes::kGuardSeconds * platform::kTicksPerSecond);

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

BurstClass classifyBurst(std::string burst, const std::vector<hayes::Result>& lines,
                         bool badNumberConfigured) {
  using hayes::Result;
  util::upperCase(burst);
  const auto said = [&lines](Result result) {
    return std::find(lines.begin(), lines.end(), result) != lines.end();
  };
  const auto heard = [&](const hayes::ResultCode& entry) {
    return contains(burst, entry.text) || said(entry.result);
  };
  using hayes::resultCode;
  BurstClass meaning;
  meaning.voice = badNumberConfigured && contains(burst, hayes::kVoice);
  meaning.noDialTone = heard(resultCode(Result::NoDialTone)) || contains(burst, hayes::kNoDialtone);
  meaning.busy = heard(resultCode(Result::Busy));
  meaning.ends = heard(resultCode(Result::NoCarrier)) || heard(resultCode(Result::NoAnswer)) ||
                 heard(resultCode(Result::Error));
  return meaning;
}

Modem::Modem(const config::DoorConfig& config, FossilPort& port, platform::Platform& platform,
             util::StepHook& hook, std::function<void(std::string_view)> showLocal)
    : config_(config),
      port_(port),
      platform_(platform),
      hook_(hook),
      showLocal_(std::move(showLocal)) {}

std::optional<std::string_view> resetString(const config::DoorConfig& config) {
  if (config.modemReset == config::words::kNoAtz) return std::nullopt;
  return config.modemReset;
}

bool sendsInitSlowly(const config::DoorConfig& config) {
  return config.slowModem != config::words::kOff;
}

bool numericResultsOf(const config::DoorConfig& config) {
  hayes::Settings settings;
  if (std::optional<std::string_view> reset = resetString(config))
    hayes::applyCommandLines(*reset, settings);
  hayes::applyCommandLines(config.modemInit, settings);
  return settings.verbose == 0;
}

bool Modem::numericResults() {
  if (!numeric_) numeric_ = numericResultsOf(config_);
  return *numeric_;
}

// The answers to the reset and the initialisation are read, not only
// purged: an incoming call may ring meanwhile.
void Modem::resetAndInitModem() {
  if (std::optional<std::string_view> reset = resetString(config_)) {
    port_.sendRaw(*reset);
    platform::waitSeconds(platform_.clock, 1);
    readAnswers();
  }
  if (!sendsInitSlowly(config_)) {
    port_.sendRaw(config_.modemInit);
    platform::waitSeconds(platform_.clock, 1);
    readAnswers();
    return;
  }
  for (char ch : config_.modemInit) {
    port_.sendRaw(std::string_view(&ch, 1));
    platform::waitTicks(platform_.clock, kSlowModemTicks);
  }
  readAnswers();
}

void Modem::readAnswers() {
  while (port_.peekReceived()) take(static_cast<char>(port_.receiveChar()));
  results_.clear();
  noteRingIndicator();
}

void Modem::take(char ch) {
  if (ch != '\r' && ch != '\n') {
    line_ += ch;
    if (line_.size() > kLineKept) line_.erase(0, 1);
    return;
  }
  if (line_.empty()) return;
  hayes::Result result = hayes::resultOf(line_, numericResults());
  if (std::exchange(straddling_, false) && endsInRing()) result = hayes::Result::Ring;
  line_.clear();
  results_.push_back(result);
  if (result == hayes::Result::Ring) ringSeen(true);
}

bool Modem::endsInRing() {
  for (std::size_t from = 1; from < line_.size(); ++from) {
    const std::string_view rest = std::string_view(line_).substr(from);
    if (hayes::resultOf(rest, numericResults()) == hayes::Result::Ring) return true;
  }
  return false;
}

// The line in progress when a call ended may start with the caller's text
// and go on with the modem's answer (a numeric one has no line end before
// it), or be the start of that answer: its end is read for a ring.
void Modem::endCallersLine() {
  straddling_ = !line_.empty();
}

// The indicator stays on for the whole ring: it is one ring, and the line
// is quiet only from its end.
void Modem::noteRingIndicator() {
  const bool on = port_.takeRingIndication();
  if (on) ringSeen(!ringIndicatorOn_);
  ringIndicatorOn_ = on;
}

// A ring counts from the first hang-up on; it is dated when the door sees
// it, which is never before it came.
void Modem::ringSeen(bool newRing) {
  if (!watchFrom_) return;
  if (newRing) ++rings_;
  lastRing_ = platform_.clock.ticks();
}

int Modem::ringsSeen() {
  readAnswers();
  return rings_;
}

bool Modem::awaitQuietLine(int ringsBefore) {
  const auto quietTicks =
      static_cast<std::uint64_t>(std::ceil(kQuietSeconds * platform::kTicksPerSecond));
  // No ring lasts so long that the quiet after it is not there by then: an
  // indicator still on is stuck, and the line never shows quiet.
  const std::uint64_t giveUpAt = platform_.clock.ticks() + 2 * quietTicks;
  bool told = false;
  for (;;) {
    hook_.betweenSteps();
    readAnswers();
    if (rings_ > ringsBefore || port_.lineGone()) return false;
    if (!watchFrom_) return true;
    const std::uint64_t quietAt = std::max(*watchFrom_, lastRing_.value_or(0)) + quietTicks;
    const std::uint64_t now = platform_.clock.ticks();
    if (now >= quietAt) return true;
    if (now >= giveUpAt) return false;
    if (!told) {
      showLocal_("waiting for the line to show no ring for " + std::to_string(kQuietSeconds) +
                 " seconds... ");
    }
    told = true;
    // While the indicator is on, its end is looked for a tick at a time.
    platform_.idler.idleUntil(ringIndicatorOn_ ? now + 1 : std::min(quietAt, giveUpAt));
  }
}

// DTR is held low for the usual second, and longer while carrier stays;
// a modem set to ignore DTR is then put into command mode and told to
// hang up. What the modem said before DTR rose again belongs to the call
// that ended, but a ring in it is still a ring. At the first hang-up the
// call that ends is the caller's, and what came from it was the caller's.
CarrierAfterHangUp Modem::hangUpAndCheckCarrier() {
  platform::Clock& clock = platform_.clock;
  if (!watchFrom_) {
    port_.purgeInput();
    port_.takeRingIndication();
    watchFrom_ = clock.ticks();
  }
  port_.waitLineSettled();
  port_.setDtr(false);
  platform::waitSeconds(clock, 1);
  carrierFalls(kCarrierFallTicks - 18);
  port_.setDtr(true);
  readAnswers();
  port_.purgeInput();
  endCallersLine();
  platform::waitSeconds(clock, 1);
  if (port_.lineGone()) return CarrierAfterHangUp::LineLost;
  if (!port_.carrierPresent()) return CarrierAfterHangUp::Down;
  sendHangUpCommand();
  const bool fell = carrierFalls(kCarrierFallTicks);
  if (port_.lineGone()) return CarrierAfterHangUp::LineLost;
  readAnswers();
  port_.purgeInput();
  endCallersLine();
  return fell ? CarrierAfterHangUp::Down : CarrierAfterHangUp::StayedUp;
}

// The guard-time escape works on a modem that wants silence around
// "+++"; a TIES modem takes the "+++" followed by the AT command.
void Modem::sendHangUpCommand() {
  port_.waitOutputDrained();
  platform::waitTicks(platform_.clock, kGuardTicks);
  port_.sendRaw("+++");
  port_.waitOutputDrained();
  platform::waitTicks(platform_.clock, kGuardTicks);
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

DialReport Modem::awaitDialResult(int ringsBefore) {
  platform::Clock& clock = platform_.clock;
  const std::uint64_t deadline = firstTickPast(clock.ticks(), config_.modemTimeout);
  readAnswers();
  int noDialTones = 0;
  for (;;) {
    hook_.betweenSteps();
    if (port_.lineGone()) return {DialResult::LineLost, noDialTones};
    if (clock.ticks() >= deadline) return {DialResult::Failed, noDialTones};
    std::string burst;
    while (burst.size() < kMaxBurst && port_.peekReceived()) {
      burst += static_cast<char>(port_.receiveChar());
      take(burst.back());
      platform::waitTicks(clock, 1);
    }
    noteRingIndicator();
    if (!burst.empty()) {
      util::upperCase(burst);
      showLocal_(burst);
      BurstClass meaning = classifyBurst(burst, results_, config_.badNumberConfigured);
      results_.clear();
      if (meaning.voice) return {DialResult::Voice, noDialTones};
      if (meaning.noDialTone) ++noDialTones;
      if (rings_ > ringsBefore) return {DialResult::IncomingCall, noDialTones};
      if (meaning.busy || meaning.ends) return {DialResult::Failed, noDialTones};
    }
    if (rings_ > ringsBefore) return {DialResult::IncomingCall, noDialTones};
    if (port_.carrierPresent()) {
      platform::waitSeconds(clock, 2);
      return {DialResult::Connected, noDialTones};
    }
    if (burst.empty()) platform_.idler.idleUntil(deadline);
  }
}

}  // namespace modem
