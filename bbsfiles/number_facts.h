// What a region's numbering plan holds, from libphonenumber's data: the
// emergency and service numbers a dial string reaches, and the type of a
// number (premium rate, toll free, mobile, ...). The door asks before it
// dials; nothing here is a table of our own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bbsfiles {

enum class NumberType {
  fixedLine,
  mobile,
  fixedLineOrMobile,
  tollFree,
  premiumRate,
  sharedCost,
  voip,
  personal,
  pager,
  uan,
  voicemail,
  unknown,
};

// The type's word in the configuration (TOLLFREE, SHAREDCOST, ...) and
// back; no type for a word that names none.
std::string_view typeWord(NumberType type);
std::optional<NumberType> typeNamed(std::string_view word);
// How the manual and the log name it: "toll-free", "shared-cost", ...
std::string_view typeText(NumberType type);

// The region ("US", "DE") whose numbers a country calling code (digits)
// denotes, the main one where several share it; empty when the library
// knows none.
std::string regionOfCountryCode(std::string_view digits);

// Whether the exchange of the region connects these digits, exactly as
// dialled, to an emergency service; where the region's exchanges route
// the emergency code as soon as it is in, digits after it change nothing.
bool reachesEmergency(std::string_view dialled, const std::string& region);

// Whether the exchange of the region takes the digits for a call abroad:
// they begin with one of its international prefixes, those of its
// carriers included.
bool dialsAbroad(std::string_view dialled, const std::string& region);

// The service short number (directory, operator, crisis lines) the
// digits begin with, or empty. Short codes for text messages and those of
// one carrier are left out: they overlap the beginnings of ordinary
// numbers and reach no service from a modem.
std::string serviceNumberAtStart(std::string_view dialled, const std::string& region);

// A number written in the region's national form (with or without the
// trunk prefix) read by the region's plan: its type, and its national
// significant number (empty when it cannot be read).
NumberType numberType(std::string_view national, const std::string& region);
std::string nationalSignificant(std::string_view national, const std::string& region);

// A valid number of the region, given as its country code and national
// significant number (digits), in the digits of the national form its
// callers write and dial ("+33 1 23 45 67 89" is 0123456789, "+61 1300
// 123 456" is 1300123456); empty when it is no valid number there.
std::string nationalDigits(std::string_view international, const std::string& region);

// Whether the digits are a valid national number of the region written
// as its callers write it, without a trunk prefix (Australia's 13,
// 1300 and 1800 numbers), and so no local number of the own area.
bool nationalWithoutTrunkPrefix(std::string_view digits, const std::string& region);

// A number as its caller writes it ("+49 30 1234567", "0049 30 ...",
// "030/1234567", "(02) 9876 5432"), read in the region: the country code
// it names, and where it is a valid number of the region its national
// form's digits and its international number (E.164) as digits.
struct RegionNumber {
  int countryCode = 0;  // 0 when the text is no number at all
  std::string national;
  std::string international;
};
RegionNumber readInRegion(std::string_view written, const std::string& region);

// The region's own prefixes, as its callers dial them: the trunk prefix
// (empty where national numbers have none) and the international prefix
// (the one the library dials abroad with); the digits only.
std::string trunkPrefixOf(const std::string& region);
std::string internationalPrefixOf(const std::string& region);

// Whether the region's fixed lines can be dialled by their local part
// alone (its plan lists lengths possible only locally), or only whole.
bool dialsByLocalPart(const std::string& region);

// Whether the region's plan holds fixed lines whose national significant
// number begins with these digits: whether they are an area code of the
// region (written without the trunk prefix, as AREACODE is). False where
// the region is unknown.
bool isAreaCodeOf(std::string_view digits, const std::string& region);

}  // namespace bbsfiles
