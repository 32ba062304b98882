// Phone numbers read by their digits into one canonical form, and the
// rule that tells whether two of them denote one line.
#include "bbsfiles/phone_numbers.h"

namespace bbsfiles {
namespace {

using Kind = NumberPlan::Kind;

constexpr std::size_t kNorthAmericanLocal = 7;
constexpr std::size_t kNorthAmericanLine = 10;
constexpr std::size_t kShortestNational = 5;
constexpr std::size_t kLongestStored = 12;  // the directory's number field

bool allDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Letters and signs would be modem commands in a dial string, and control
// characters would split a line of the bad-number file: a caller's number
// holds digits, blanks and "-", "(" and ")", under a plan also a "+" in
// front, and at least one digit.
bool writtenAsNumber(std::string_view entry, const NumberPlan& plan) {
  std::size_t start = entry.find_first_not_of(' ');
  if (plan.dialPlan() && start != std::string_view::npos && entry[start] == '+') ++start;
  if (start == std::string_view::npos) return false;
  std::string_view rest = entry.substr(start);
  return rest.find_first_not_of("0123456789 -()") == std::string_view::npos &&
         rest.find_first_of("0123456789") != std::string_view::npos;
}

// A number's digits in the national form; international when it is
// written with a "+" and not in the BBS's country.
struct National {
  std::string digits;
  bool international = false;
};

National nationalForm(std::string_view text, const NumberPlan& plan) {
  std::string digits = digitsOf(text);
  const std::size_t start = text.find_first_not_of(' ');
  if (!plan.dialPlan() || start == std::string_view::npos || text[start] != '+')
    return {digits, false};
  if (plan.countryCode.empty() || !digits.starts_with(plan.countryCode)) return {digits, true};
  std::string rest = digits.substr(plan.countryCode.size());
  // "+49 (0)30 1234567" already holds the trunk prefix.
  if (plan.trunkPrefix.empty() || rest.starts_with(plan.trunkPrefix)) return {rest, false};
  return {plan.trunkPrefix + rest, false};
}

// A local number with the own area code in front.
std::string withAreaCode(std::string national, const NumberPlan& plan) {
  const std::string own = plan.ownAreaCode();
  if (own.empty()) return national;
  if (plan.kind == Kind::northAmerica) {
    return national.size() == kNorthAmericanLocal ? own + national : national;
  }
  return national.starts_with(plan.trunkPrefix) ? national : plan.trunkPrefix + own + national;
}

// A number without its area code, which only a plan without a usable own
// area code leaves.
bool isLocalForm(std::string_view number, const NumberPlan& plan) {
  switch (plan.kind) {
    case Kind::northAmerica:
      return number.size() == kNorthAmericanLocal;
    case Kind::trunk:
      return !number.starts_with(plan.trunkPrefix);
    case Kind::closed:
      break;
  }
  return false;
}

ChosenNumber refused(NumberFault fault) {
  return {fault, {}, {}};
}

// A number of the own area whose local part, dialled alone, would begin
// another call: a national one behind the trunk prefix, an international
// one behind its prefix.
bool beginsAnotherCall(std::string_view canonical, const NumberPlan& plan) {
  const std::string area = plan.trunkPrefix + plan.ownAreaCode();
  if (plan.kind != Kind::trunk || plan.ownAreaCode().empty() || !canonical.starts_with(area)) {
    return false;
  }
  const std::string_view local = canonical.substr(area.size());
  return local.starts_with(plan.trunkPrefix) ||
         (!plan.intlPrefix.empty() && local.starts_with(plan.intlPrefix));
}

}  // namespace

std::string NumberPlan::ownAreaCode() const {
  if (areaCodes.empty() || !allDigits(areaCodes.front())) return {};
  switch (kind) {
    case Kind::northAmerica:
      return areaCodes.front().size() == 3 ? areaCodes.front() : std::string();
    case Kind::trunk:
      return areaCodes.front();
    case Kind::closed:
      break;
  }
  return {};
}

std::string digitsOf(std::string_view text) {
  std::string digits;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') digits += ch;
  }
  return digits;
}

ChosenNumber judgeChosenNumber(std::string_view entry, const NumberPlan& plan) {
  const National national = nationalForm(entry, plan);
  const std::string& digits = national.digits;
  if (plan.kind == Kind::northAmerica && !digits.empty() &&
      (digits[0] == '1' || digits[0] == '0')) {
    return refused(NumberFault::forbiddenFirstDigit);
  }
  if (!writtenAsNumber(entry, plan)) return refused(NumberFault::notDigits);
  if (plan.kind == Kind::northAmerica) {
    if (digits.size() != kNorthAmericanLocal && digits.size() != kNorthAmericanLine) {
      return refused(NumberFault::notSevenOrTen);
    }
    return {NumberFault::none, withAreaCode(digits, plan), {}};
  }
  if (national.international || (!plan.intlPrefix.empty() && digits.starts_with(plan.intlPrefix))) {
    return refused(NumberFault::international);
  }
  if (digits.size() < kShortestNational) return refused(NumberFault::tooShort);
  std::string canonical = withAreaCode(digits, plan);
  if (canonical.size() > kLongestStored) return refused(NumberFault::tooLong);
  if (beginsAnotherCall(canonical, plan)) return refused(NumberFault::notLocal);
  return {NumberFault::none, canonical, {}};
}

std::string storedLine(std::string_view text, const NumberPlan& plan) {
  National national = nationalForm(text, plan);
  std::string& digits = national.digits;
  if (national.international || digits.empty()) return {};
  if (plan.dialPlan()) {
    return digits.size() < kShortestNational ? std::string() : withAreaCode(digits, plan);
  }
  // A leading 1 is the long-distance prefix (or "+1"), not part of the line.
  if (digits.size() == kNorthAmericanLine + 1 && digits[0] == '1') digits.erase(0, 1);
  digits = withAreaCode(digits, plan);
  const bool line = digits.size() == kNorthAmericanLine ||
                    (digits.size() == kNorthAmericanLocal && plan.ownAreaCode().empty());
  return line ? digits : std::string();
}

bool sameLine(std::string_view chosen, std::string_view stored, const NumberPlan& plan) {
  if (chosen.empty() || stored.empty()) return false;
  if (chosen == stored) return true;
  const bool chosenLocal = isLocalForm(chosen, plan);
  if (chosenLocal == isLocalForm(stored, plan)) return false;
  return chosenLocal ? stored.ends_with(chosen) : chosen.ends_with(stored);
}

}  // namespace bbsfiles
