// The region's numbering facts, asked of libphonenumber.
#include "bbsfiles/number_facts.h"

#include <phonenumbers/phonenumberutil.h>
#include <phonenumbers/shortnumberinfo.h>

#include <array>
#include <charconv>

namespace bbsfiles {
namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;
using i18n::phonenumbers::ShortNumberInfo;

// The library loads its data once a process, as its own GetInstance does;
// the short-number data it builds on first use.
const PhoneNumberUtil& util() {
  return *PhoneNumberUtil::GetInstance();
}
const ShortNumberInfo& shortNumbers() {
  static const ShortNumberInfo info;
  return info;
}

struct TypeName {
  NumberType type;
  PhoneNumberUtil::PhoneNumberType library;
  std::string_view word;
  std::string_view text;
};

constexpr std::array<TypeName, 12> kTypes{{
    {NumberType::fixedLine, PhoneNumberUtil::FIXED_LINE, "FIXEDLINE", "fixed-line"},
    {NumberType::mobile, PhoneNumberUtil::MOBILE, "MOBILE", "mobile"},
    {NumberType::fixedLineOrMobile, PhoneNumberUtil::FIXED_LINE_OR_MOBILE, "",
     "fixed-line or mobile"},
    {NumberType::tollFree, PhoneNumberUtil::TOLL_FREE, "TOLLFREE", "toll-free"},
    {NumberType::premiumRate, PhoneNumberUtil::PREMIUM_RATE, "PREMIUM", "premium-rate"},
    {NumberType::sharedCost, PhoneNumberUtil::SHARED_COST, "SHAREDCOST", "shared-cost"},
    {NumberType::voip, PhoneNumberUtil::VOIP, "VOIP", "VoIP"},
    {NumberType::personal, PhoneNumberUtil::PERSONAL_NUMBER, "PERSONAL", "personal"},
    {NumberType::pager, PhoneNumberUtil::PAGER, "PAGER", "pager"},
    {NumberType::uan, PhoneNumberUtil::UAN, "UAN", "universal access"},
    {NumberType::voicemail, PhoneNumberUtil::VOICEMAIL, "VOICEMAIL", "voicemail"},
    {NumberType::unknown, PhoneNumberUtil::UNKNOWN, "", "unknown"},
}};

const TypeName& entryOf(NumberType type) {
  for (const TypeName& entry : kTypes) {
    if (entry.type == type) return entry;
  }
  return kTypes.back();
}

// The digits read as a number of the region; nothing when they are none.
std::optional<PhoneNumber> parsed(std::string_view digits, const std::string& region) {
  PhoneNumber number;
  if (region.empty() || digits.empty() ||
      util().Parse(std::string(digits), region, &number) != PhoneNumberUtil::NO_PARSING_ERROR) {
    return std::nullopt;
  }
  return number;
}

std::string digitsIn(std::string_view text) {
  std::string digits;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') digits += ch;
  }
  return digits;
}

// The number's national form as digits; empty when it is not valid in
// the region.
std::string validNationalDigits(const std::optional<PhoneNumber>& number,
                                const std::string& region) {
  if (!number || !util().IsValidNumberForRegion(*number, region)) return {};
  std::string written;
  util().Format(*number, PhoneNumberUtil::NATIONAL, &written);
  return digitsIn(written);
}

// Short codes run from three to six digits.
constexpr std::size_t kShortestService = 3;
constexpr std::size_t kLongestService = 6;
// National significant numbers have at most 14 digits (E.164's 15 with
// the shortest country code).
constexpr std::size_t kLongestNationalNumber = 14;

}  // namespace

std::string_view typeWord(NumberType type) {
  return entryOf(type).word;
}

std::optional<NumberType> typeNamed(std::string_view word) {
  for (const TypeName& entry : kTypes) {
    if (!entry.word.empty() && entry.word == word) return entry.type;
  }
  return std::nullopt;
}

std::string_view typeText(NumberType type) {
  return entryOf(type).text;
}

std::string regionOfCountryCode(std::string_view digits) {
  int code = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return {};
  std::string region;
  util().GetRegionCodeForCountryCode(code, &region);
  return region == "ZZ" ? std::string() : region;
}

bool reachesEmergency(std::string_view dialled, const std::string& region) {
  return !region.empty() && shortNumbers().ConnectsToEmergencyNumber(std::string(dialled), region);
}

bool dialsAbroad(std::string_view dialled, const std::string& region) {
  PhoneNumber number;
  return !region.empty() &&
         util().ParseAndKeepRawInput(std::string(dialled), region, &number) ==
             PhoneNumberUtil::NO_PARSING_ERROR &&
         number.country_code_source() == PhoneNumber::FROM_NUMBER_WITH_IDD;
}

std::string serviceNumberAtStart(std::string_view dialled, const std::string& region) {
  for (std::size_t length = kShortestService; length <= std::min(kLongestService, dialled.size());
       ++length) {
    const std::string start(dialled.substr(0, length));
    const std::optional<PhoneNumber> number = parsed(start, region);
    // The digits as they stand: a trunk prefix the parse took off would
    // make another number of them.
    if (!number || nationalSignificant(start, region) != start) continue;
    const ShortNumberInfo& info = shortNumbers();
    if (info.IsValidShortNumberForRegion(*number, region) &&
        !info.IsCarrierSpecificForRegion(*number, region) &&
        !info.IsSmsServiceForRegion(*number, region)) {
      return start;
    }
  }
  return {};
}

NumberType numberType(std::string_view national, const std::string& region) {
  const std::optional<PhoneNumber> number = parsed(national, region);
  if (!number) return NumberType::unknown;
  const PhoneNumberUtil::PhoneNumberType type = util().GetNumberType(*number);
  for (const TypeName& entry : kTypes) {
    if (entry.library == type) return entry.type;
  }
  return NumberType::unknown;
}

std::string nationalDigits(std::string_view international, const std::string& region) {
  return validNationalDigits(parsed("+" + std::string(international), region), region);
}

bool nationalWithoutTrunkPrefix(std::string_view digits, const std::string& region) {
  return !digits.empty() && validNationalDigits(parsed(digits, region), region) == digits;
}

std::string nationalSignificant(std::string_view national, const std::string& region) {
  const std::optional<PhoneNumber> number = parsed(national, region);
  if (!number) return {};
  std::string digits;
  util().GetNationalSignificantNumber(*number, &digits);
  return digits;
}

RegionNumber readInRegion(std::string_view written, const std::string& region) {
  const std::optional<PhoneNumber> number = parsed(written, region);
  if (!number) return {};
  RegionNumber read{static_cast<int>(number->country_code()), {}, {}};
  read.national = validNationalDigits(number, region);
  if (read.national.empty()) return read;
  std::string international;
  util().Format(*number, PhoneNumberUtil::E164, &international);
  read.international = digitsIn(international);
  return read;
}

std::string trunkPrefixOf(const std::string& region) {
  std::string prefix;
  util().GetNddPrefixForRegion(region, true, &prefix);
  return digitsIn(prefix);
}

// The library tells its international prefix by how it writes a number
// of another country for a caller in the region: the prefix, then that
// country's code ("00 44 121 ...", "8~10 44 ...").
std::string internationalPrefixOf(const std::string& region) {
  const bool british = region == "GB";
  PhoneNumber abroad;
  if (util().GetCountryCodeForRegion(region) == 0 ||
      !util().GetExampleNumberForType(british ? "DE" : "GB", PhoneNumberUtil::FIXED_LINE,
                                      &abroad)) {
    return {};
  }
  std::string written;
  util().FormatOutOfCountryCallingNumber(abroad, region, &written);
  const std::string code = " " + std::to_string(abroad.country_code()) + " ";
  const std::size_t at = written.find(code);
  return at == std::string::npos || written.starts_with('+') ? std::string()
                                                             : digitsIn(written.substr(0, at));
}

// A fixed line's national significant number cut to each shorter length:
// the plan calls some of them possible for a fixed line only locally where
// its callers dial local numbers by their local part.
bool dialsByLocalPart(const std::string& region) {
  PhoneNumber example;
  if (!util().GetExampleNumberForType(region, PhoneNumberUtil::FIXED_LINE, &example)) {
    return false;
  }
  std::string significant;
  util().GetNationalSignificantNumber(example, &significant);
  for (std::size_t length = 1; length < significant.size(); ++length) {
    PhoneNumber local = example;
    local.set_national_number(std::stoull(significant.substr(significant.size() - length)));
    if (util().IsPossibleNumberForTypeWithReason(local, PhoneNumberUtil::FIXED_LINE) ==
        PhoneNumberUtil::IS_POSSIBLE_LOCAL_ONLY) {
      return true;
    }
  }
  return false;
}

// The library cannot list a region's area codes, but it tells whether a
// number is a valid fixed line: some number made of the digits and one
// digit repeated to any length the plan allows is one where they are an
// area code.
bool isAreaCodeOf(std::string_view digits, const std::string& region) {
  const int countryCode = util().GetCountryCodeForRegion(region);
  if (countryCode == 0) return false;
  for (std::size_t length = digits.size() + 1; length <= kLongestNationalNumber; ++length) {
    for (char fill = '0'; fill <= '9'; ++fill) {
      const std::string national = std::string(digits) + std::string(length - digits.size(), fill);
      PhoneNumber number;
      if (util().Parse("+" + std::to_string(countryCode) + national, region, &number) !=
              PhoneNumberUtil::NO_PARSING_ERROR ||
          !util().IsValidNumber(number)) {
        continue;
      }
      const PhoneNumberUtil::PhoneNumberType type = util().GetNumberType(number);
      if (type == PhoneNumberUtil::FIXED_LINE || type == PhoneNumberUtil::FIXED_LINE_OR_MOBILE) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace bbsfiles
