// tscheck --modem: what the modem answered to the door's strings at the
// rate the door would set, what its modem lines read, and what its
// settings listing shows of the settings the call-back needs.
#include <memory>

#include "modem/fossil_port.h"
#include "modem/modem.h"
#include "platform/fossil_driver.h"
#include "tscheck/checker.h"

namespace tscheck {
namespace {

// Holds a talk with the modem while the port is open and turns what came back into reports on the
// PORT line. probeModem only gathers: it leaves the talk in the port's outcome, and the judging is
// done afterwards from that stored talk. checkModem splits the judging between the answers to the
// modem strings and the settings listing that ends the talk. modemRate has to run before it, as it
// leaves the rate's wording in modemRate_ for the answer reports to quote.
bool answered(const Exchange& exchange) {
  return exchange.sent.empty() || exchange.result != Result::none;
}

// True for ERROR in words or in digits. An exchange without any result is not a refusal; answered
// tells that case.
bool refused(const Exchange& exchange) {
  return exchange.result == Result::error || exchange.result == Result::errorNumeric;
}

bool numeric(const Exchange& exchange) {
  return exchange.result == Result::okNumeric || exchange.result == Result::errorNumeric;
}

// What a listed setting says, against the one the call-back needs.
struct Needed {
  // A pointer to member, so that one loop can read a different field for each row. The field is
  // empty where the listing did not show the setting.
  std::optional<int> ListedSettings::*setting;
  int value;
  const char* name;       // as the listing shows it
  const char* otherwise;  // what another value does
};
// The order of the rows is the order of the warnings and of the names joined in the closing notes.
// reportListing picks out the verbal row by its member pointer, as digits can be right there.
constexpr Needed kNeeded[] = {
    {&ListedSettings::carrierDetect, 1, "&C",
     "carrier detect does not follow the call, so every call-back is refused"},
    {&ListedSettings::dtr, 2, "&D",
     "the modem does not hang up when DTR drops; the door then needs the escape, or calls nobody"},
    {&ListedSettings::autoAnswer, 0, "S0=",
     "the modem answers incoming calls itself, and a ring before the dial fails the attempt"},
    {&ListedSettings::verbal, 1, "V",
     "the modem answers in digits, and the door reads BUSY, NO DIAL TONE and VOICE as words"},
};

// Joins name and value as they would be typed: "&C" and 1 give "&C1", "S0=" and 0 give "S0=0".
std::string setting(const Needed& needed, int value) {
  return needed.name + std::to_string(value);
}

}  // namespace

PortOutcome probeModem(const platform::PortSetting& setting, std::uint32_t rate,
                       const config::DoorConfig& config, const platform::LinePlaces& places) {
  return probePort(setting, places, [&](platform::SerialLine& line, PortOutcome& outcome) {
    // Set before the talk starts, so that the strings go out and the answers come in at the rate
    // the reports name.
    line.setRate(rate);
    outcome.modem = talkToModem(line, config);
  });
}

// The port's own rate where it is locked, else the one for the caller's
// speed.
std::uint32_t Checker::modemRate(int line, const std::string& com,
                                 const platform::PortSetting& setting) {
  // callerSpeed_ is filled by checkRecordLayout, so the file checks must have run by now. Without
  // a record the speed counts as 0; the wording below tests callerSpeed_ itself, so a record that
  // holds 0 is still told as read from the record.
  const std::uint16_t speed = callerSpeed_.value_or(0);
  // A lockedRate of 0 means the port is not locked. A locked rate wins, whatever the caller's
  // speed.
  const std::uint32_t rate =
      setting.lockedRate ? setting.lockedRate
                         : platform::rateOfLineSetting(modem::lineSettingCode(speed) & 0xFF);
  modemRate_ = std::to_string(rate) + " bit/s";
  const std::string why = setting.lockedRate ? "the port's locked rate"
                          : callerSpeed_ ? "the rate the door sets for the caller's speed in the "
                                           "caller record, " +
                                               std::to_string(speed)
                                         : "the rate the door sets for a local caller, as no "
                                           "caller record was read";
  report(line, Severity::note, com + ": talking to the modem at " + modemRate_ + " (" + why + ")");
  return rate;
}

void Checker::checkModem(int line, const std::string& com, const ModemTalk& talk) {
  // Must come before the exchanges are looked at: with nothing sent there are no answers to judge
  // and no listing to read.
  if (talk.heldBack) {
    report(line, Severity::warning,
           com +
               ": carrier detect is on: a call may be up, so nothing was sent to the modem "
               "(a modem that holds carrier detect on, &C0, refuses every call-back too)");
    return;
  }
  // Worked out from the configuration, not from what the modem did, and handed to both reports so
  // that they judge digits by the same measure.
  const bool numericAsSet = modem::numericResultsOf(config_);
  reportAnswers(line, com, talk, numericAsSet);
  report(line, Severity::note,
         com + ": carrier detect is " + (talk.carrier ? "on" : "off") + ", the ring line is " +
             (talk.ring ? "on" : "off"));
  // Relies on the talk holding at least one exchange, with AT&V as the last.
  reportListing(line, com, talk.exchanges.back(), numericAsSet);
}

void Checker::reportAnswers(int line, const std::string& com, const ModemTalk& talk,
                            bool numericAsSet) {
  const std::string& rate = modemRate_;
  // allAnswered starts true and is cleared by the first string left without a result; the others
  // start false and are set by the first exchange that shows them.
  bool anyAnswer = false, allAnswered = true, anyRefused = false, anyNumeric = false;
  // On the PORT line, all of them: they tell one talk, in its order.
  for (const Exchange& exchange : talk.exchanges) {
    // An empty string leaves the four flags alone, as it proves nothing about the modem.
    if (exchange.sent.empty()) {
      report(line, Severity::note, com + ": " + exchange.key + " is empty: nothing is sent");
      continue;
    }
    const std::string shown = answerLines(exchange.answer);
    report(line, Severity::note,
           com + ": " + exchange.key + " " + quoted(exchange.sent) + ": " +
               (shown.empty() ? "no answer" : "the modem answered " + quoted(shown)));
    // Tests the raw answer, not the lines shown, so that any bytes at all rule out the "no answer"
    // verdict.
    anyAnswer = anyAnswer || !exchange.answer.empty();
    // AT&V counts as a sign of life only; reportListing judges its result. If it alone is
    // answered, the verdict below is the unfinished answer, not a dead line.
    if (exchange.key == "AT&V") continue;
    allAnswered = allAnswered && answered(exchange);
    anyRefused = anyRefused || refused(exchange);
    anyNumeric = anyNumeric || numeric(exchange);
    if (refused(exchange)) {
      report(line, Severity::error,
             com + ": the modem answered ERROR to " + exchange.key +
                 ": it refuses a command in it, and the rest of that command line is not done");
    }
  }
  // At most one verdict on the talk as a whole, the gravest first. After a refusal none of the OK
  // verdicts is given, since the error above has told it; a string without a result is still
  // warned of.
  if (!anyAnswer) {
    report(line, Severity::error,
           com + ": no answer: wrong port, rate or cable (nothing came back at " + rate + ")");
  } else if (!allAnswered) {
    report(line, Severity::warning,
           com + ": an answer ended without OK or ERROR at " + rate +
               ": a wrong rate garbles the answers, and a string that does not end in \"|\" is "
               "never done");
  } else if (anyNumeric && !anyRefused && numericAsSet) {
    report(line, Severity::note,
           com + ": the modem answered OK at " + rate +
               ", in digits (V0), as the modem strings set it: the door reads its codes");
  } else if (anyNumeric && !anyRefused) {
    report(line, Severity::warning,
           com + ": the modem answered OK at " + rate +
               ", in digits (V0), which the modem strings do not set: the door reads BUSY, NO "
               "DIAL TONE and VOICE as words; set V1 (or V0, and the door reads the codes) in "
               "MODEMINIT");
  } else if (!anyRefused) {
    report(line, Severity::note, com + ": the modem answered OK at " + rate);
  }
}

void Checker::reportListing(int line, const std::string& com, const Exchange& listing,
                            bool numericAsSet) {
  const ListedSettings listed = listedSettings(listing.answer);
  // Without a closing OK the listing may be cut short or garbled, so none of its values is judged.
  if (listing.result != Result::ok && listing.result != Result::okNumeric) {
    report(line, Severity::note,
           com + ": the modem did not list its settings (" +
               (refused(listing) ? "AT&V answered ERROR" : "no OK to AT&V") +
               "): check &C1, &D2, S0=0 and V1 in its manual");
    return;
  }
  std::string holding, unlisted;
  for (const Needed& needed : kNeeded) {
    const std::optional<int> value = listed.*needed.setting;
    // Numeric results the modem strings ask for are read as such.
    const bool asSet = numericAsSet && needed.setting == &ListedSettings::verbal && value == 0;
    // With V listed as 0, this is "V0" when the modem strings ask for digits, and the row counts
    // as holding. Otherwise it is "V1", and the warning shows V0 and asks for V1.
    const std::string wanted = setting(needed, asSet ? 0 : needed.value);
    // Tested first, as the branches below read the value itself.
    if (!value) {
      unlisted += (unlisted.empty() ? "" : ", ") + wanted;
    } else if (*value == needed.value || asSet) {
      holding += (holding.empty() ? "" : ", ") + wanted;
    } else {
      // A listed &D0, for example, is shown as "&D0" with the advice to set "&D2". Each mismatch
      // gets its own warning, while the other two outcomes are gathered into one note each.
      report(line, Severity::warning,
             com + ": the modem's settings (AT&V) show " + setting(needed, *value) + ": " +
                 needed.otherwise + "; set " + wanted + " in MODEMINIT");
    }
  }
  if (!holding.empty()) {
    report(line, Severity::note, com + ": the modem's settings (AT&V) hold " + holding);
  }
  if (!unlisted.empty()) {
    report(line, Severity::note, com + ": the modem's settings (AT&V) do not show " + unlisted);
  }
}

}  // namespace tscheck
