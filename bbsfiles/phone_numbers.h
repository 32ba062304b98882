// Phone numbers as the door reads, checks, dials and stores them. Every
// number, whether a caller typed it, the caller record lists it, the phone
// directory holds it or the bad-number file names it, is read by its
// digits into one canonical form: the line it denotes, with its area code.
// The checks compare canonical numbers, so no way of writing a number
// (punctuation, blanks, a leading 1 or 0 behind a parenthesis, digits the
// directory would cut off) reaches the modem past them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bbsfiles {

// How numbers are written where the BBS is: North America's plan, unless
// the configuration names a trunk prefix (a trunk-prefix plan, or a
// closed plan for TRUNKPREFIX NONE).
struct NumberPlan {
  enum class Kind { northAmerica, trunk, closed };
  Kind kind = Kind::northAmerica;
  std::string trunkPrefix;             // digits; empty in a closed plan
  std::string intlPrefix;              // digits; empty: no number is international by it
  std::string countryCode;             // digits; a "+" number in it is national
  std::vector<std::string> areaCodes;  // the BBS's own first, then the local ones
  // LOCALDIAL WHOLE: local numbers are dialled whole. North America's
  // callers then write the long-distance 1 or "+1" in front of the ten
  // digits of a number, as 10-digit dialling areas do.
  bool localWhole = false;
  // The region whose emergency, service and premium numbers the door
  // knows (libphonenumber's code, "US"): COUNTRYCODE's country, the
  // United States in North America's plan; empty when none is known.
  std::string region;

  bool operator==(const NumberPlan&) const = default;
  bool dialPlan() const { return kind != Kind::northAmerica; }
  // A plan in a country the library knows: numbers are read by its plan.
  bool regionPlan() const { return dialPlan() && !region.empty(); }
  // The own area code in the form the plan uses it: three digits in North
  // America, digits in a trunk plan; empty when there is none to use.
  std::string ownAreaCode() const;
};

// Why a caller's number cannot be called.
enum class NumberFault {
  none,
  forbiddenFirstDigit,  // North America: a 1 or a 0 as the first digit
  notDigits,            // letters or signs, or no digit at all
  notSevenOrTen,        // North America: any count of digits but 7 or 10
  international,        // a plan: begins with INTLPREFIX, or "+" and another country
  tooShort,             // a plan: fewer than five digits
  tooLong,              // a plan: more than the directory's 12 characters
  notLocal,             // a plan: the own area code, then the trunk or the international prefix
  notValid,             // a plan in a known country: no number of it, nor of the own area
  neverDialled,         // what it would dial reaches a number the door never calls
};

struct ChosenNumber {
  NumberFault fault = NumberFault::none;
  std::string canonical;  // when fault is none or neverDialled; for notValid what the
                          // digits alone read as, or empty
  std::string why;        // when neverDialled, the reason for the log
};

// The digits of a text, in order; everything else dropped.
std::string digitsOf(std::string_view text);

// The caller's choice, typed or listed, judged by its digits: the fault
// that refuses it, or its canonical number. North America: 7 or 10 digits,
// the own area code put in front of 7 (with no usable AREACODE a 7-digit
// number stays so); dialled whole, also "1" or "+1" and ten digits. A plan: the national form ("+"
// and COUNTRYCODE become the trunk prefix), a local number with the trunk prefix and the own area
// code in front, at most 12 digits; the part behind the own area code is dialled alone, so it must
// not begin with the trunk or the international prefix. A plan in a
// country the library knows: whatever the written form, a valid number of
// the country or the own area code and a valid local number, as the
// digits of its national form; each form of one line gives the same.
ChosenNumber judgeChosenNumber(std::string_view entry, const NumberPlan& plan);

// The directory record's form of a canonical number: the number, or
// where its national form does not fit the record's 12 characters
// (Argentina's mobiles) without the trunk prefix; empty when neither fits.
std::string storedForm(std::string_view canonical, const NumberPlan& plan);

// A stored number (a directory record, a bad-number entry, written by
// this door or an older tool) as a canonical number, read by its digits
// alone; empty when it denotes no line a caller's number could be. In a
// country the library knows, the digits as written, with "+" in front of
// an international form (the international prefix read as "+"): records
// are many, and ChosenLine compares them with the few forms the chosen
// line can be written in.
std::string storedLine(std::string_view text, const NumberPlan& plan);

// The chosen line (a canonical number) as the checks of many stored
// numbers compare them with it: made once for the line, and handed to the
// duplicate scan, the bad-number check and the store, so that in a
// country the library knows the chosen number is read by the library
// once, not once for each check nor for each stored number.
class ChosenLine {
 public:
  ChosenLine(std::string_view canonical, const NumberPlan& plan);
  const std::string& canonical() const { return canonical_; }

  // Whether stored, a stored number as storedLine reads it, denotes this
  // line: equal, or, where no own area code is known, one a local number
  // the other ends with. A local number is a line of the own area, so
  // with the own area code known it is never one of another area's number
  // that ends with it. In a country the library knows, stored is one of
  // the chosen line's written forms: its national form, its international
  // number, its local part in the own area, the forms an older door
  // stored. Each ends with the chosen number's last digits.
  bool sameLine(std::string_view stored) const;
  // Whether a number as stored (a directory record's number field, a
  // bad-number entry), read by its digits (storedLine), denotes this line.
  // One that denotes no line, an empty one included, matches nothing.
  bool matches(std::string_view stored) const;

 private:
  // Without the own area code a local record is a line of any area whose
  // number ends with it.
  bool sameLineInRegion(std::string_view stored) const;

  std::string canonical_;
  NumberPlan plan_;
  // In a country the library knows, every form a record of the line may
  // hold, as storedLine reads it.
  std::vector<std::string> forms_;
};

}  // namespace bbsfiles
