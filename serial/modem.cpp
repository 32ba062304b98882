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

Modem::Modem(const config::DoorConfig& config, FossilPort& port, platform::Platform& platform,
             util::StepHook& hook, std::function<void(std::string_view)> showLocal)
    : config_(config),
      port_(port),
      platform_(platform),
      hook_(hook),
      showLocal_(std::move(showLocal)) {}

void Modem::resetAndInitModem() {
  if (config_.modemReset != "NOATZ") {
    port_.sendRaw(config_.modemReset);
    util::waitSeconds(platform_.clock, 1);
    port_.purgeInput();
  }
  if (config_.slowModem == "OFF") {
    port_.sendRaw(config_.modemInit);
    util::waitSeconds(platform_.clock, 1);
    port_.purgeInput();
    return;
  }
  for (char ch : config_.modemInit) {
    port_.sendRaw(std::string_view(&ch, 1));
    util::waitTicks(platform_.clock, 3);
  }
  port_.purgeInput();
}

DialResult Modem::awaitDialResult(int& attemptCount) {
  platform::Clock& clock = platform_.clock;
  const std::uint64_t deadline = firstTickPast(clock.ticks(), config_.modemTimeout);
  port_.purgeInput();
  for (;;) {
    hook_.betweenSteps();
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
