// The phone numbers the settings lead to: the dial plan's values, and
// bad-number entries that flag no number the door could call.
#include <optional>

#include "bbsfiles/bad_numbers.h"
#include "bbsfiles/number_facts.h"
#include "config/config_reader.h"
#include "door/dial_rules.h"
#include "platform/file.h"
#include "tscheck/checker.h"
#include "util/text.h"

namespace tscheck {
namespace {

// What a plan value without a digit does.
struct PlanValue {
  const char* key;
  const char* withoutDigits;
};

constexpr PlanValue kPlanValues[] = {
    {"TRUNKPREFIX", "the door takes a closed plan, as for NONE"},
    {"INTLPREFIX", "no number is taken as international by its prefix"},
    {"COUNTRYCODE", "every \"+\" number is taken as international"},
};

}  // namespace

void Checker::checkDialPlan() {
  checkNeverDial();
  checkRegion();
  for (const PlanValue& value : kPlanValues) {
    for (const Occurrence& line : occurrences(value.key)) {
      checkPlanValue(value.key, line, value.withoutDigits);
    }
    if (!plan_.dialPlan() && given(value.key)) {
      report(lastLine(value.key), Severity::warning,
             std::string(value.key) + " has no effect without TRUNKPREFIX");
    }
  }
  if (!plan_.dialPlan()) {
    checkNorthAmericanAreaCodes();
    return;
  }
  const bool closed = plan_.kind == bbsfiles::NumberPlan::Kind::closed;
  checkCountryPrefixes();
  checkLocalDialling();
  report(given("TRUNKPREFIX") ? lastLine("TRUNKPREFIX") : lastLine("COUNTRYCODE"), Severity::note,
         std::string("a dial plan: the door does not ask the long-distance question; ") +
             (closed ? "in a closed plan no number is long distance"
                     : "a number with the trunk prefix outside the AREACODE areas is long "
                       "distance"));
  if (!closed && plan_.intlPrefix == plan_.trunkPrefix) {
    report(lastLine("INTLPREFIX"), Severity::error,
           "INTLPREFIX " + plan_.intlPrefix +
               " is the trunk prefix: every national number begins with it and is refused");
  }
  for (const Occurrence& areaCode : occurrences("AREACODE")) {
    checkAreaCodeKnown(areaCode);
    if (closed) {
      report(areaCode.line, Severity::warning,
             "AREACODE " + quoted(areaCode.value) + ": has no effect in a closed plan");
    } else if (areaCode.value.starts_with(plan_.trunkPrefix)) {
      report(areaCode.line, Severity::warning,
             "AREACODE " + quoted(areaCode.value) + " begins with the trunk prefix " +
                 plan_.trunkPrefix +
                 ": under TRUNKPREFIX an area code is written without it, and as written no "
                 "number is in this area");
    }
  }
}

// The emergency, service and premium numbers the door refuses are those
// of its region, which under a plan COUNTRYCODE names.
void Checker::checkRegion() {
  if (!plan_.dialPlan()) return;
  if (!plan_.region.empty()) return;
  const std::string& code = plan_.countryCode;
  const std::string why = code.empty() ? "no COUNTRYCODE"
                                       : "COUNTRYCODE " + quoted(config_.countryCode) +
                                             ": no country has the code " + code;
  report(given("COUNTRYCODE") ? lastLine("COUNTRYCODE") : lastLine("TRUNKPREFIX"),
         Severity::warning,
         why +
             ": the door knows no region, so it refuses no emergency, service or "
             "premium-rate number but what NEVERDIAL names");
}

// The country's own prefixes are the door's unless the sysop gives
// others; one the country does not use makes the door read its callers'
// numbers wrongly.
void Checker::checkCountryPrefixes() {
  if (plan_.region.empty()) return;
  const std::string country = "country code " + plan_.countryCode;
  const std::string trunk = bbsfiles::trunkPrefixOf(plan_.region);
  const std::string international = bbsfiles::internationalPrefixOf(plan_.region);
  if (!given("TRUNKPREFIX") || !given("INTLPREFIX")) {
    report(lastLine("COUNTRYCODE"), Severity::note,
           "COUNTRYCODE " + plan_.countryCode + ": the trunk prefix is " +
               (plan_.trunkPrefix.empty() ? std::string("NONE") : plan_.trunkPrefix) +
               " and the international prefix " +
               (plan_.intlPrefix.empty() ? std::string("none") : plan_.intlPrefix) +
               (given("TRUNKPREFIX") || given("INTLPREFIX") ? " (the one not given is the "
                                                              "country's own)"
                                                            : ", the country's own"));
  }
  if (given("TRUNKPREFIX") && plan_.trunkPrefix != trunk) {
    report(lastLine("TRUNKPREFIX"), Severity::warning,
           "TRUNKPREFIX " + quoted(config_.trunkPrefix) + ": the trunk prefix of " + country +
               " is " + (trunk.empty() ? std::string("NONE") : trunk) +
               "; the door reads and dials national numbers with the one given");
  }
  const bool abroad = !plan_.intlPrefix.empty() &&
                      bbsfiles::dialsAbroad(plan_.intlPrefix + "441212345678", plan_.region);
  if (given("INTLPREFIX") && plan_.intlPrefix != international && !abroad) {
    report(lastLine("INTLPREFIX"), Severity::warning,
           "INTLPREFIX " + quoted(config_.intlPrefix) + ": " + country + " dials abroad with " +
               international +
               "; the door takes a number that begins with the one given for a call abroad");
  }
}

// Whether the country's callers dial a local number by its local part
// the library tells by the lengths its plan allows only locally.
void Checker::checkLocalDialling() {
  if (plan_.region.empty() || plan_.kind != bbsfiles::NumberPlan::Kind::trunk ||
      plan_.ownAreaCode().empty()) {
    return;
  }
  const bool byLocalPart = config_.stripLocalToSeven && !config_.localDialWhole;
  const bool countryAllows = bbsfiles::dialsByLocalPart(plan_.region);
  const std::string country = "country code " + plan_.countryCode;
  if (byLocalPart && !countryAllows) {
    report(lastLine("AREACODE"), Severity::warning,
           "numbers of the own area are dialled by their local part, which " + country +
               " does not dial: a local number is dialled with its area code there; LOCALDIAL "
               "WHOLE dials it whole");
  } else {
    report(lastLine("AREACODE"), Severity::note,
           "numbers of the own area are dialled " +
               std::string(byLocalPart ? "by their local part" : "whole") + "; " + country +
               (countryAllows ? " dials them by their local part or whole" : " dials them whole"));
  }
}

// A NEVERDIAL word is a national prefix (digits) or a number type; the
// door ignores any other.
void Checker::checkNeverDial() {
  for (const Occurrence& line : occurrences("NEVERDIAL")) {
    config::DoorConfig words;
    config::ConfigReader(words, {}).applyLine("NEVERDIAL " + line.value);
    for (const std::string& word : words.neverDial) {
      const std::optional<bbsfiles::NumberType> type = bbsfiles::typeNamed(word);
      if (type == bbsfiles::NumberType::premiumRate) {
        report(line.line, Severity::note,
               "NEVERDIAL PREMIUM: premium-rate numbers are refused without it");
      } else if (!type && bbsfiles::digitsOf(word) != word) {
        report(line.line, Severity::error,
               "NEVERDIAL " + quoted(word) +
                   ": neither a prefix of digits nor a number type (TOLLFREE, SHAREDCOST, "
                   "MOBILE, PERSONAL, VOIP, PAGER, UAN, VOICEMAIL, FIXEDLINE): the door "
                   "ignores it");
      }
    }
  }
}

// North America's area codes are three digits: the door compares a
// number's first three with them, and puts the own one in front of a
// 7-digit number only when it has three. A later one is dialled by the
// last seven digits, which ring a line of the own area code.
void Checker::checkNorthAmericanAreaCodes() {
  checkTenDigitDialling();
  const std::vector<Occurrence>& areaCodes = occurrences("AREACODE");
  const std::size_t kept =
      std::min<std::size_t>(areaCodes.size(), static_cast<std::size_t>(config_.areaCodesInUse()));
  for (std::size_t i = 0; i < kept; ++i) {
    const Occurrence& areaCode = areaCodes[i];
    const std::string& value = areaCode.value;
    const bool later = i > 0;
    if (value.size() == 3 && bbsfiles::digitsOf(value) == value) {
      checkAreaCodeKnown(areaCode);
      if (later && config_.stripLocalToSeven && !config_.localDialWhole) {
        report(areaCode.line, Severity::warning,
               "AREACODE " + value +
                   ": a local call to this area is dialled by its last seven digits, which "
                   "ring that line of the own area code, so the door checks and stores it as "
                   "that line; YOURCODELD NOSTRIP dials it whole");
      }
      continue;
    }
    report(areaCode.line, Severity::warning,
           "AREACODE " + quoted(value) + ": not three digits, so no number is in this area" +
               (later ? "" : " and a 7-digit number is checked and stored without an area code"));
  }
}

// An area code in which the library knows no fixed line is likely a
// typing error: no caller's number is ever in that area. Where the region
// is unknown nothing can be told.
void Checker::checkAreaCodeKnown(const Occurrence& areaCode) {
  const std::string& value = areaCode.value;
  if (plan_.region.empty() || plan_.kind == bbsfiles::NumberPlan::Kind::closed || value.empty() ||
      bbsfiles::digitsOf(value) != value || bbsfiles::isAreaCodeOf(value, plan_.region)) {
    return;
  }
  const std::string country =
      plan_.dialPlan() ? "country code " + plan_.countryCode : std::string("North America");
  report(areaCode.line, Severity::warning,
         "AREACODE " + value + ": libphonenumber knows no fixed line of " + country +
             " in this area, so it is likely no area code there");
}

// North America's 10-digit local dialling needs the own area code to
// dial a 7-digit entry whole; YOURCODELD means nothing beside it.
void Checker::checkTenDigitDialling() {
  if (!config_.localDialWhole) return;
  const int line = lastLine("LOCALDIAL");
  if (plan_.ownAreaCode().empty()) {
    report(line, Severity::warning,
           "LOCALDIAL WHOLE without a three-digit AREACODE: a 7-digit number is dialled as "
           "seven digits, which 10-digit dialling areas do not connect");
  }
  if (given("YOURCODELD")) {
    report(lastLine("YOURCODELD"), Severity::warning,
           "YOURCODELD has no effect with LOCALDIAL WHOLE: local numbers are dialled with "
           "their ten digits, long-distance ones with 1 and ten");
  }
  report(line, Severity::note,
         "LOCALDIAL WHOLE: numbers of the own and the AREACODE areas are dialled with their ten "
         "digits and counted local, toll-free numbers with the 1; the caller is asked the "
         "long-distance question only for other areas");
}

// A plan value is digits; the door takes the digits of any other one.
void Checker::checkPlanValue(const std::string& key, const Occurrence& given,
                             const char* withoutDigits) {
  const std::string digits = bbsfiles::digitsOf(given.value);
  if (key == "TRUNKPREFIX" && util::upperCased(given.value) == "NONE") return;
  const std::string what = key + " " + quoted(given.value);
  if (digits.empty()) {
    report(given.line, Severity::error,
           what + ": neither digits" + (key == "TRUNKPREFIX" ? " nor NONE" : "") + ": " +
               withoutDigits);
  } else if (digits != given.value) {
    report(given.line, Severity::warning, what + ": not digits only; the door takes " + digits);
  }
}

// An entry is read by its digits as a line in the dial plan; one that
// denotes no line (a blank line, a short code, a number cut short) flags
// nobody, which a sysop who wrote it would not expect.
void Checker::checkBadNumberEntries() {
  if (!config_.badNumberConfigured || config_.badNumber.empty()) return;
  platform::File file;
  if (!file.open(files_.resolve(config_.badNumber), platform::File::Mode::Read)) return;
  const std::string what =
      plan_.dialPlan() ? "a number the door could call" : "a 7 or 10 digit number";
  const std::vector<std::string> lines = platform::splitLines(file.readAll());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (bbsfiles::isBadNumberTitle(line) || !bbsfiles::storedLine(line, plan_).empty()) continue;
    report(lastLine("BADNUMBER"), Severity::warning,
           "BADNUMBER " + quoted(config_.badNumber) + " line " + std::to_string(i + 1) + " " +
               quoted(line) + ": not " + what + ", so it flags no number");
  }
}

}  // namespace tscheck
