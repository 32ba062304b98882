// The watch on the call around the text that came from the caller. A
// modem in command mode runs a line at its CR, and says NO CARRIER (or 3)
// the moment it gives a call up, well before a network serial server may
// report carrier detect falling. So a CR follows caller text only once
// that text has crossed the line and the modem's answer had time to come
// back with carrier still on; an Enter from the line counts once it is
// plain that no NO CARRIER follows it; and a run that ends on a lost
// carrier leaves no caller text waiting in the modem for a CR.
#include <algorithm>
#include <chrono>

#include "modem/hayes.h"
#include "modem/modem.h"
#include "term/caller_io.h"
#include "util/characters.h"
#include "util/text.h"

namespace term {
namespace {

// What the modem says when it gives a call up, whose CR ends an entry
// when the door takes it for the caller's Enter.
constexpr std::string_view kNoCarrierText = "\r\nNO CARRIER\r\n";
// Beyond the text's own time at the line rate: a network serial server
// may pass the modem's answer on a little later than it came.
constexpr double kAnswerMargin = 0.04;
// With numeric results the modem's NO CARRIER is "3" and a CR, the bytes
// of a caller's "3" and Enter: only carrier detect tells them apart, and a
// network serial server may report it this much later.
constexpr double kCarrierLagSeconds = 1;
// Beyond this the line's bytes are left unread while the call is watched.
constexpr std::size_t kAheadLimit = 256;
// The modem's command line holds no more; one that ends up fuller is
// thrown away by the modem.
constexpr std::size_t kCommandLineLimit = 255;

}  // namespace

// The modem says it to the port at the rate the port runs at; where the
// driver cannot tell that rate, the caller's stands in.
double CallerIo::answerSeconds() const {
  const std::uint32_t portRate = port_.lineRate();
  const double rate = portRate != 0 ? portRate : std::max<int>(caller_.baudRate(), 300);
  return kNoCarrierText.size() * 10 / rate + kAnswerMargin;
}

// The moment seconds from now: the wait ends there, not at the tick after
// it, where the clock can tell.
platform::Instant CallerIo::momentAfter(double seconds) const {
  return platform_.clock.instant() +
         std::chrono::ceil<platform::Instant>(std::chrono::duration<double>(seconds));
}

void CallerIo::readAhead() {
  while (ahead_.size() < kAheadLimit && port_.peekReceived()) {
    ahead_ += static_cast<char>(port_.receiveChar());
  }
}

bool CallerIo::takeLineKey(std::uint8_t& key) {
  if (ahead_.empty() && !port_.peekReceived()) return false;
  if (ahead_.empty()) {
    key = port_.receiveChar();
  } else {
    key = static_cast<std::uint8_t>(ahead_.front());
    ahead_.erase(0, 1);
  }
  return true;
}

// A NO CARRIER among what is thrown away still ends the call.
void CallerIo::purgeInput() {
  if (toLine() && noCarrierAhead()) endCarrierLost();
  ahead_.clear();
  port_.purgeInput();
}

// A whole line of what came from the line says NO CARRIER (or its code).
bool CallerIo::noCarrierAhead() {
  readAhead();
  std::string line;
  for (char ch : ahead_) {
    if (ch != '\r' && ch != '\n') {
      line += ch;
      continue;
    }
    if (modem::hayes::resultOf(line, numericResults()) == modem::hayes::Result::NoCarrier) {
      return true;
    }
    line.clear();
  }
  return false;
}

bool CallerIo::numericResults() {
  if (!numeric_) numeric_ = modem::numericResultsOf(config_);
  return *numeric_;
}

bool CallerIo::endsInCode() {
  return numericResults() && inputLine.ends_with('3');
}

// After an Enter from the line: what follows it could still be, or is,
// the rest of the modem's NO CARRIER; anything else is the caller's. After
// a 3 (with numeric results) that is at most the code's CR, which only
// carrier detect tells from the caller's Enter.
CallerIo::Verdict CallerIo::afterEnter() {
  readAhead();
  if (endsInCode()) return ahead_.empty() || ahead_ == "\r" ? Verdict::open : Verdict::caller;
  const std::string_view rest = kNoCarrierText.substr(1, kNoCarrierText.size() - 3);
  const std::string seen = util::upperCased(ahead_.substr(0, rest.size()));
  if (!rest.starts_with(seen)) return Verdict::caller;
  return seen.size() == rest.size() ? Verdict::modem : Verdict::open;
}

void CallerIo::confirmCallUp(bool afterEnter) {
  if (!toLine()) return;
  const auto watch = [&] {
    hook_.betweenSteps();
    checkCarrier();
    if (noCarrierAhead()) endCarrierLost();
  };
  while (!port_.transmitterEmpty()) {
    watch();
    if (!port_.transmitterEmpty()) platform_.idler.idle();
  }
  const bool afterCode = afterEnter && endsInCode();
  platform::Instant deadline = momentAfter(answerSeconds() + (afterCode ? kCarrierLagSeconds : 0));
  bool extended = false;
  for (;;) {
    watch();
    const Verdict verdict = afterEnter ? this->afterEnter() : Verdict::open;
    if (verdict == Verdict::modem) endCarrierLost();
    if (verdict == Verdict::caller) break;
    if (platform_.clock.instant() >= deadline) {
      // The start of the modem's text is there and the rest late: it is
      // given the time once more.
      if (!afterEnter || ahead_.empty() || extended) break;
      deadline = momentAfter(answerSeconds());
      extended = true;
    }
    platform_.idler.idleUntilInstant(deadline);
  }
  callerTextOut_ = false;
  sentSinceConfirmed_ = 0;
}

// A modem reads commands with any parity: a CR with the high bit set ends
// a command line too.
bool CallerIo::runsModemLine(std::uint8_t byte) {
  return modem::hayes::commandCharacter(static_cast<char>(byte)) == '\r';
}

// A CR leaves nothing waiting in a modem's command line.
void CallerIo::sentToLine(std::uint8_t byte, bool fromCaller) {
  const bool cr = runsModemLine(byte);
  if (fromCaller && !cr) callerTextOut_ = true;
  sentSinceConfirmed_ = cr && !callerTextOut_ ? 0 : sentSinceConfirmed_ + 1;
}

// Backspaces take back what may wait in the modem's command line (a
// modem keeps its "AT"), and the CR then runs at most that "AT".
void CallerIo::clearModemCommandLine() {
  if (!callerTextOut_ || !port_.isOpen()) return;
  const std::size_t count = std::min(sentSinceConfirmed_, kCommandLineLimit) + 2;
  port_.sendRaw(std::string(count, util::kBs) + "\r");
  port_.waitOutputDrained();
  callerTextOut_ = false;
  sentSinceConfirmed_ = 0;
}

}  // namespace term
