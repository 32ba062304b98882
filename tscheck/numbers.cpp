// The phone numbers the settings lead to: the dial plan's values, and
// bad-number entries that flag no number the door could call.
#include "bbsfiles/bad_numbers.h"
#include "door/dial_rules.h"
#include "platform/file.h"
#include "tscheck/checker.h"
#include "util/text.h"

namespace tscheck {
namespace {

// The title line the door writes, in this version or an earlier one.
bool isTitleLine(std::string_view line) {
  return line.starts_with("%%% Tessaly ") && line.ends_with(" Bad Number Control File %%%");
}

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
  for (const PlanValue& value : kPlanValues) {
    for (const Occurrence& line : occurrences(value.key)) {
      checkPlanValue(value.key, line, value.withoutDigits);
    }
    if (!config_.dialPlanConfigured && given(value.key)) {
      report(lastLine(value.key), Severity::warning,
             std::string(value.key) + " has no effect without TRUNKPREFIX");
    }
  }
  if (!config_.dialPlanConfigured) {
    checkNorthAmericanAreaCodes();
    return;
  }
  const bbsfiles::NumberPlan plan = door::numberPlanOf(config_);
  const bool closed = plan.kind == bbsfiles::NumberPlan::Kind::closed;
  report(lastLine("TRUNKPREFIX"), Severity::note,
         std::string("a dial plan: the door does not ask the long-distance question; ") +
             (closed ? "in a closed plan no number is long distance"
                     : "a number with the trunk prefix outside the AREACODE areas is long "
                       "distance"));
  if (!closed && plan.intlPrefix == plan.trunkPrefix) {
    report(lastLine("INTLPREFIX"), Severity::error,
           "INTLPREFIX " + plan.intlPrefix +
               " is the trunk prefix: every national number begins with it and is refused");
  }
  for (const Occurrence& areaCode : occurrences("AREACODE")) {
    if (closed) {
      report(areaCode.line, Severity::warning,
             "AREACODE " + quoted(areaCode.value) + ": has no effect in a closed plan");
    } else if (areaCode.value.starts_with(plan.trunkPrefix)) {
      report(areaCode.line, Severity::warning,
             "AREACODE " + quoted(areaCode.value) + " begins with the trunk prefix " +
                 plan.trunkPrefix +
                 ": under TRUNKPREFIX an area code is written without it, and as written no "
                 "number is in this area");
    }
  }
}

// North America's area codes are three digits: the door compares a
// number's first three with them, and puts the own one in front of a
// 7-digit number only when it has three.
void Checker::checkNorthAmericanAreaCodes() {
  for (const Occurrence& areaCode : occurrences("AREACODE")) {
    const std::string& value = areaCode.value;
    if (value.size() == 3 && bbsfiles::digitsOf(value) == value) continue;
    report(areaCode.line, Severity::warning,
           "AREACODE " + quoted(value) + ": not three digits, so no number is in this area" +
               (areaCode.line == occurrences("AREACODE").front().line
                    ? " and a 7-digit number is checked and stored without an area code"
                    : ""));
  }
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
  const bbsfiles::NumberPlan plan = door::numberPlanOf(config_);
  const std::string what =
      plan.dialPlan() ? "a number the door could call" : "a 7 or 10 digit number";
  const std::vector<std::string> lines = platform::splitLines(file.readAll());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (isTitleLine(line) || !bbsfiles::storedLine(line, plan).empty()) continue;
    report(lastLine("BADNUMBER"), Severity::warning,
           "BADNUMBER " + quoted(config_.badNumber) + " line " + std::to_string(i + 1) + " " +
               quoted(line) + ": not " + what + ", so it flags no number");
  }
}

}  // namespace tscheck
