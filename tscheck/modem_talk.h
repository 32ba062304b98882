// tscheck --modem: the modem strings sent over the line as the door sends
// them before a call-back (the reset string modem::resetString gives,
// then MODEMINIT whole or a character at a time as modem::sendsInitSlowly
// says), and a request for
// the modem's settings (AT&V) after them, with what the modem answered to
// each and what the modem lines read once it is done.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/door_config.h"
#include "platform/serial/serial_line.h"

namespace tscheck {

// The end of a modem's answer: its final result, in words or as a digit.
enum class Result { none, ok, error, okNumeric, errorNumeric };

struct Exchange {
  std::string key;   // MODEMRESET, MODEMINIT, or AT&V for the listing
  std::string sent;  // what went to the modem; empty: nothing
  std::string answer;
  Result result = Result::none;
};

struct ModemTalk {
  // Carrier detect was on: a call may be up, and nothing was sent, so that
  // no modem string goes to a caller.
  bool heldBack = false;
  std::vector<Exchange> exchanges;
  bool carrier = false;
  // The ring indicator on now, or since the line was opened.
  bool ring = false;
};

// How long the modem is given for each answer, in clock ticks (18.2 a
// second); it ends sooner once a final result arrives.
inline constexpr std::uint32_t kAnswerTicks = 55;

// The talk over an open line, at the rate it is set to; none while
// carrier detect is on.
ModemTalk talkToModem(platform::SerialLine& line, const config::DoorConfig& config,
                      std::uint32_t answerTicks = kAnswerTicks);

// The final result an answer ends with (a line "OK", "ERROR", "0" or "4").
Result finalResult(std::string_view answer);

// What a settings listing (AT&V) tells of the active profile, up to the
// first stored one: &C, &D, S0 and V (verbal results).
struct ListedSettings {
  std::optional<int> carrierDetect, dtr, autoAnswer, verbal;
  bool operator==(const ListedSettings&) const = default;
};
ListedSettings listedSettings(std::string_view listing);

// The answer's lines, blank ones left out, as "ATZ / OK".
std::string answerLines(std::string_view answer);

}  // namespace tscheck
