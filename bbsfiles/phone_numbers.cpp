// Phone numbers read by their digits into one canonical form, and the
// rule that tells whether two of them denote one line.
#include "bbsfiles/phone_numbers.h"

#include <algorithm>

#include "bbsfiles/number_facts.h"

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
// holds digits, blanks and "-", "(" and ")", a "+" in front under a plan
// or dialling local numbers whole, under a plan also the dots and slashes
// of national forms ("01.23.45.67.89", "030/1234567"), and at least one
// digit.
bool writtenAsNumber(std::string_view entry, const NumberPlan& plan) {
  std::size_t start = entry.find_first_not_of(' ');
  const bool plusAllowed = plan.dialPlan() || plan.localWhole;
  if (plusAllowed && start != std::string_view::npos && entry[start] == '+') ++start;
  if (start == std::string_view::npos) return false;
  std::string_view rest = entry.substr(start);
  return rest.find_first_not_of(plan.dialPlan() ? "0123456789 -()./" : "0123456789 -()") ==
             std::string_view::npos &&
         rest.find_first_of("0123456789") != std::string_view::npos;
}

// A number's digits in the national form; international when it is
// written with a "+" or the international prefix and is not in the BBS's
// country. The country's own callers write "+49 30 ..." and "0049 30 ..."
// for the number they dial as 030 ...
struct National {
  std::string digits;
  bool international = false;
};

bool writtenWithPlus(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start != std::string_view::npos && text[start] == '+';
}

// North America dialling whole: "1" or "+1" in front of ten digits is
// the long-distance prefix, and any other "+" number is international.
National northAmericanForm(std::string digits, std::string_view text, const NumberPlan& plan) {
  if (!plan.localWhole) return {digits, false};
  if (digits.size() == kNorthAmericanLine + 1 && digits[0] == '1') return {digits.substr(1), false};
  return {digits, writtenWithPlus(text)};
}

National nationalForm(std::string_view text, const NumberPlan& plan) {
  std::string digits = digitsOf(text);
  if (!plan.dialPlan()) return northAmericanForm(std::move(digits), text, plan);
  std::string rest;
  if (writtenWithPlus(text)) {
    rest = digits;
  } else if (!plan.intlPrefix.empty() && digits.starts_with(plan.intlPrefix)) {
    rest = digits.substr(plan.intlPrefix.size());
  } else {
    return {digits, false};
  }
  if (plan.countryCode.empty() || !rest.starts_with(plan.countryCode)) return {digits, true};
  rest.erase(0, plan.countryCode.size());
  // "+49 (0)30 1234567" already holds the trunk prefix.
  if (!plan.trunkPrefix.empty() && rest.starts_with(plan.trunkPrefix)) return {rest, false};
  // The national form the library knows: France's and Italy's numbers
  // keep their 0 also in a closed plan, Australia's 1300 numbers have no
  // trunk prefix.
  std::string national = nationalDigits(plan.countryCode + rest, plan.region);
  return {national.empty() ? plan.trunkPrefix + rest : national, false};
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

// A caller's number in a trunk plan that needs no trunk prefix to be
// national (Australia's 13, 1300 and 1800 numbers) is no local number of
// the own area; the library knows which are.
std::string withAreaCodeIfLocal(std::string national, const NumberPlan& plan) {
  const bool trunkLess = plan.kind == Kind::trunk && !national.starts_with(plan.trunkPrefix) &&
                         nationalWithoutTrunkPrefix(national, plan.region);
  return trunkLess ? national : withAreaCode(std::move(national), plan);
}

// Stored records are read without the library, so a directory reads
// quickly: a number without the trunk prefix is read as a local one, and
// stands for a caller's trunk-less national number with the own area code
// in front (as this door stored such numbers before it knew them).
bool storedAsLocal(std::string_view chosen, std::string_view stored, const NumberPlan& plan) {
  const std::string own = plan.ownAreaCode();
  return stored.size() == plan.trunkPrefix.size() + own.size() + chosen.size() &&
         stored.starts_with(plan.trunkPrefix) &&
         stored.substr(plan.trunkPrefix.size()).starts_with(own) && stored.ends_with(chosen);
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

// The number read by its digits and the plan's prefixes alone.
ChosenNumber judgedByDigits(std::string_view entry, const NumberPlan& plan) {
  const National national = nationalForm(entry, plan);
  const std::string& digits = national.digits;
  if (plan.kind == Kind::northAmerica && !digits.empty() &&
      (digits[0] == '1' || digits[0] == '0')) {
    return refused(NumberFault::forbiddenFirstDigit);
  }
  if (!writtenAsNumber(entry, plan)) return refused(NumberFault::notDigits);
  if (national.international) return refused(NumberFault::international);
  if (plan.kind == Kind::northAmerica) {
    if (digits.size() != kNorthAmericanLocal && digits.size() != kNorthAmericanLine) {
      return refused(NumberFault::notSevenOrTen);
    }
    return {NumberFault::none, withAreaCode(digits, plan), {}};
  }
  if (digits.size() < kShortestNational) return refused(NumberFault::tooShort);
  std::string canonical = withAreaCodeIfLocal(digits, plan);
  if (storedForm(canonical, plan).empty()) return refused(NumberFault::tooLong);
  if (beginsAnotherCall(canonical, plan)) return refused(NumberFault::notLocal);
  return {NumberFault::none, canonical, {}};
}

// In a country the library knows. The plan's international prefix,
// which a sysop may set apart from the library's, is read as "+".
std::string writtenForLibrary(std::string_view entry, const NumberPlan& plan) {
  const std::string digits = digitsOf(entry);
  if (!writtenWithPlus(entry) && !plan.intlPrefix.empty() && digits.starts_with(plan.intlPrefix)) {
    return "+" + digits.substr(plan.intlPrefix.size());
  }
  return std::string(entry);
}

// The national form of a number written without "+": with the trunk
// prefix a national number; without it a local number of the own area,
// else a national number its callers write without one (Australia's 13,
// 1300 and 1800 numbers). In a closed plan every number is national.
std::string nationalOfWritten(std::string_view written, const NumberPlan& plan) {
  const std::string digits = digitsOf(written);
  if (plan.kind == Kind::closed || digits.starts_with(plan.trunkPrefix)) {
    return readInRegion(written, plan.region).national;
  }
  const std::string own = plan.ownAreaCode();
  if (!own.empty()) {
    std::string local = readInRegion(plan.trunkPrefix + own + digits, plan.region).national;
    if (!local.empty()) return local;
  }
  return nationalWithoutTrunkPrefix(digits, plan.region) ? digits : std::string();
}

// Why a text that is no valid number of the country is refused: by its
// count of national digits where it is too short or too long for any.
NumberFault invalidBecause(std::size_t digits) {
  if (digits < kShortestNational) return NumberFault::tooShort;
  return digits > kLongestStored ? NumberFault::tooLong : NumberFault::notValid;
}

ChosenNumber judgedInRegion(std::string_view entry, const NumberPlan& plan) {
  const std::string written = writtenForLibrary(entry, plan);
  std::string national;
  std::size_t count = digitsOf(written).size();
  if (writtenWithPlus(written)) {
    const bool ownCountry = digitsOf(written).starts_with(plan.countryCode);
    if (!ownCountry) return refused(NumberFault::international);
    national = readInRegion(written, plan.region).national;
    count -= plan.countryCode.size();
  } else {
    national = nationalOfWritten(written, plan);
  }
  // What the digits alone would have been taken for, so that the sysop
  // learns what such an entry would have dialled.
  if (national.empty()) return {invalidBecause(count), judgedByDigits(entry, plan).canonical, {}};
  if (storedForm(national, plan).empty()) return refused(NumberFault::tooLong);
  if (beginsAnotherCall(national, plan)) return refused(NumberFault::notLocal);
  return {NumberFault::none, national, {}};
}

// A short local number of a small exchange ("1234"), which a caller may
// choose and a sysop may write as it is dialled: a valid number of the
// own area, as the caller's choice reads it, and no emergency or service
// code of the country ("112"). Few stored numbers are this short, so the
// library reads only these.
bool shortLocalOfOwnArea(const std::string& digits, const NumberPlan& plan) {
  const std::string own = plan.ownAreaCode();
  return plan.kind == Kind::trunk && !own.empty() && !digits.empty() &&
         !digits.starts_with(plan.trunkPrefix) && !reachesEmergency(digits, plan.region) &&
         serviceNumberAtStart(digits, plan.region).empty() &&
         !readInRegion(plan.trunkPrefix + own + digits, plan.region).national.empty();
}

// A directory record or bad-number entry in a country the library
// knows, read by its digits: "+" and the digits for an international
// form (none of another country), the digits for any other.
std::string storedInRegion(std::string_view text, const NumberPlan& plan) {
  std::string digits = digitsOf(text);
  bool international = writtenWithPlus(text);
  if (!international && !plan.intlPrefix.empty() && digits.starts_with(plan.intlPrefix)) {
    digits.erase(0, plan.intlPrefix.size());
    international = true;
  }
  if (!international && digits.size() < kShortestNational) {
    return shortLocalOfOwnArea(digits, plan) ? digits : std::string();
  }
  if (digits.size() < kShortestNational) return {};
  if (!international) return digits;
  return digits.starts_with(plan.countryCode) ? "+" + digits : std::string();
}

// Every form a record of the chosen line may hold, as storedInRegion
// reads it: the national form, the record's form of it, the international
// number (also with the trunk prefix behind the country code, "+49 (0)30
// ..."), the local part in the own area, and what an older door stored:
// a trunk-less national number behind the own area code, the number
// behind the country code in a closed plan (France's without its 0).
std::vector<std::string> writtenForms(std::string_view chosen, const NumberPlan& plan) {
  std::vector<std::string> forms{std::string(chosen), storedForm(chosen, plan)};
  const RegionNumber read = readInRegion(chosen, plan.region);
  if (!read.international.empty()) {
    const std::string code = std::to_string(read.countryCode);
    const std::string significant = read.international.substr(code.size());
    forms.push_back("+" + read.international);
    const std::string trunk = trunkPrefixOf(plan.region);
    if (!trunk.empty()) forms.push_back("+" + code + trunk + significant);
    if (plan.kind == Kind::closed) forms.push_back(significant);
  }
  const std::string own = plan.ownAreaCode();
  const std::string area = plan.trunkPrefix + own;
  if (plan.kind == Kind::trunk && !own.empty() && chosen.starts_with(area) &&
      chosen.size() > area.size()) {
    forms.emplace_back(chosen.substr(area.size()));
  } else if (plan.kind == Kind::trunk && !own.empty() && !chosen.starts_with(plan.trunkPrefix)) {
    forms.push_back(area + std::string(chosen));
  }
  std::erase(forms, std::string());
  return forms;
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
  if (plan.regionPlan() && writtenAsNumber(entry, plan)) return judgedInRegion(entry, plan);
  return judgedByDigits(entry, plan);
}

std::string storedForm(std::string_view canonical, const NumberPlan& plan) {
  if (canonical.size() <= kLongestStored) return std::string(canonical);
  const std::string_view trunk = plan.trunkPrefix;
  const bool trunkLess = plan.regionPlan() && !trunk.empty() && canonical.starts_with(trunk) &&
                         canonical.size() - trunk.size() <= kLongestStored;
  return trunkLess ? std::string(canonical.substr(trunk.size())) : std::string();
}

std::string storedLine(std::string_view text, const NumberPlan& plan) {
  if (plan.regionPlan()) return storedInRegion(text, plan);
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

ChosenLine::ChosenLine(std::string_view canonical, const NumberPlan& plan)
    : canonical_(canonical), plan_(plan) {
  if (plan.regionPlan() && !canonical.empty()) forms_ = writtenForms(canonical, plan);
}

bool ChosenLine::sameLine(std::string_view stored) const {
  const std::string_view chosen = canonical_;
  const NumberPlan& plan = plan_;
  if (chosen.empty() || stored.empty()) return false;
  if (chosen == stored) return true;
  if (plan.regionPlan()) return sameLineInRegion(stored);
  // With the own area code known, only a trunk-less national number is
  // chosen without the trunk prefix.
  if (plan.kind == Kind::trunk && !chosen.starts_with(plan.trunkPrefix) &&
      !plan.ownAreaCode().empty()) {
    return storedAsLocal(chosen, stored, plan);
  }
  const bool chosenLocal = isLocalForm(chosen, plan);
  if (chosenLocal == isLocalForm(stored, plan)) return false;
  return chosenLocal ? stored.ends_with(chosen) : chosen.ends_with(stored);
}

bool ChosenLine::matches(std::string_view stored) const {
  return sameLine(storedLine(stored, plan_));
}

bool ChosenLine::sameLineInRegion(std::string_view stored) const {
  if (std::ranges::find(forms_, stored) != forms_.end()) return true;
  const std::string_view chosen = canonical_;
  const NumberPlan& plan = plan_;
  return plan.kind == Kind::trunk && plan.ownAreaCode().empty() && !stored.starts_with('+') &&
         !stored.starts_with(plan.trunkPrefix) && stored.size() >= kShortestNational &&
         chosen.starts_with(plan.trunkPrefix) && chosen.ends_with(stored);
}

}  // namespace bbsfiles
