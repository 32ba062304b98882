// The talk with the modem for tscheck --modem, and the reading of what it
// answered.
#include "tscheck/modem_talk.h"

#include <cctype>
#include <sstream>

#include "modem/hayes.h"
#include "modem/modem.h"
#include "platform/clock.h"
#include "platform/idler.h"

namespace tscheck {
namespace {

std::string upper(std::string_view text) {
  std::string result(text);
  // The cast to unsigned char comes first because toupper is undefined for the negative values a
  // byte above 127 may have as a char.
  for (char& ch : result) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return result;
}

// Either CR or LF ends a line, so the CR LF pair a modem sends leaves an empty line between them,
// which is dropped. A last line without an ending is kept, so a result counts before its CR
// arrives.
std::vector<std::string> linesOf(std::string_view answer) {
  std::vector<std::string> lines;
  std::string line;
  for (char ch : answer) {
    if (ch != '\r' && ch != '\n') {
      line += ch;
    } else if (!line.empty()) {
      lines.push_back(std::move(line));
      // A moved-from string has unspecified contents, so it is emptied before the next line is
      // gathered.
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// The line's clock and idling: waits wake on what the modem sends.
class Talk {
 public:
  Talk(platform::SerialLine& line, std::uint32_t answerTicks)
      : line_(line), idler_(clock_, {&line}), answerTicks_(answerTicks) {}

  // Sends text as the door sends it, at the door's pace for a slow modem
  // if asked, then takes the answer. After a string the door pauses a
  // second before it reads the answer; here the answer is waited for.
  Exchange exchange(const std::string& key, const std::string& text, bool slow) {
    Exchange exchange{key, text, {}, Result::none};
    // Returns before any wait: an empty string would otherwise use up the whole answer time.
    if (text.empty()) return exchange;
    // Drops what came in earlier, so that a late OK to the previous string is not taken as the
    // answer to this one.
    line_.purgeInput();
    if (slow) {
      for (char ch : text) {
        send(std::string_view(&ch, 1));
        pause(modem::kSlowModemTicks);
      }
    } else {
      send(text);
    }
    // Counted from the end of sending, so a slow send takes nothing from the answer time.
    const std::uint64_t deadline = clock_.ticks() + answerTicks_;
    for (;;) {
      while (std::optional<std::uint8_t> byte = line_.receive()) {
        exchange.answer += static_cast<char>(*byte);
      }
      // The whole answer is read again each round, since a result may arrive in pieces: "O", then
      // "OK".
      exchange.result = finalResult(exchange.answer);
      if (exchange.result != Result::none || clock_.ticks() >= deadline || line_.gone()) break;
      idler_.idleUntil(deadline);
    }
    return exchange;
  }

 private:
  // A fixed pause, the line served meanwhile.
  void pause(std::uint32_t ticks) {
    const std::uint64_t until = clock_.ticks() + ticks;
    while (clock_.ticks() < until) idler_.idleUntil(until);
  }

  void send(std::string_view text) {
    for (char ch : text) {
      // A character not accepted is offered again a tick later, so none is skipped while the line
      // lives; a line that is gone ends the wait.
      while (!line_.offer(static_cast<std::uint8_t>(ch)) && !line_.gone()) {
        idler_.idleUntil(clock_.ticks() + 1);
      }
    }
    line_.flush();
  }

  platform::SerialLine& line_;
  // Declared before idler_, whose constructor takes it: members are built in this order.
  platform::RealClock clock_;
  platform::RealIdler idler_;
  std::uint32_t answerTicks_;
};

// The final results an answer may end with.
namespace hayes = modem::hayes;
constexpr const hayes::ResultCode& kOk = hayes::resultCode(hayes::Result::Ok);
constexpr const hayes::ResultCode& kError = hayes::resultCode(hayes::Result::Error);

// A number after a listed setting's name: "&C1", "S00:000", "S0=0".
std::optional<int> numberAfter(const std::string& token, std::size_t from) {
  if (from >= token.size() || !std::isdigit(static_cast<unsigned char>(token[from]))) {
    return std::nullopt;
  }
  // Four characters at most keep stoi within range, and the digit checked above keeps it from
  // throwing; it stops at the first non-digit.
  return std::stoi(token.substr(from, 4));
}

}  // namespace

// Only a whole line counts, so an echoed "ATZ" is passed over and the "OK" after it gives ok.
Result finalResult(std::string_view answer) {
  for (const std::string& line : linesOf(answer)) {
    const std::string word = upper(line);
    if (word == kOk.text) return Result::ok;
    if (word == kError.text) return Result::error;
    if (word == std::to_string(kOk.code)) return Result::okNumeric;
    if (word == std::to_string(kError.code)) return Result::errorNumeric;
  }
  return Result::none;
}

ListedSettings listedSettings(std::string_view listing) {
  std::string active = upper(listing);
  if (std::size_t stored = active.find("STORED"); stored != std::string::npos) {
    active.erase(stored);
  }
  ListedSettings settings;
  std::istringstream tokens(active);
  std::string token;
  while (tokens >> token) {
    if (token.starts_with("&C")) settings.carrierDetect = numberAfter(token, 2);
    if (token.starts_with("&D")) settings.dtr = numberAfter(token, 2);
    if (token.size() == 2 && token[0] == 'V') settings.verbal = numberAfter(token, 1);
    // Finds the end of the zeros after the S. In "S00:000" that is index 3, the colon, and the
    // number is read from index 4, giving 0; "S07:050" stops at the 7 and is not taken for S0.
    const std::size_t digits = token.find_first_not_of('0', 1);
    if (token[0] == 'S' && digits != std::string::npos && digits > 1 &&
        (token[digits] == ':' || token[digits] == '=')) {
      settings.autoAnswer = numberAfter(token, digits + 1);
    }
  }
  return settings;
}

std::string answerLines(std::string_view answer) {
  std::string shown;
  for (const std::string& line : linesOf(answer)) shown += (shown.empty() ? "" : " / ") + line;
  return shown;
}

ModemTalk talkToModem(platform::SerialLine& line, const config::DoorConfig& config,
                      std::uint32_t answerTicks) {
  ModemTalk result;
  if (line.carrier()) {
    result.heldBack = result.carrier = true;
    result.ring = line.ringIndicated();
    return result;
  }
  Talk talk(line, answerTicks);
  if (std::optional<std::string_view> reset = modem::resetString(config)) {
    result.exchanges.push_back(talk.exchange("MODEMRESET", std::string(*reset), false));
  }
  result.exchanges.push_back(
      talk.exchange("MODEMINIT", config.modemInit, modem::sendsInitSlowly(config)));
  // Comes last, so that the listing shows what both strings left set.
  result.exchanges.push_back(talk.exchange("AT&V", "AT&V\r", false));
  // Read after the exchanges, because the strings may change how the modem drives carrier detect.
  result.carrier = line.carrier();
  result.ring = line.ringIndicated();
  return result;
}

}  // namespace tscheck
