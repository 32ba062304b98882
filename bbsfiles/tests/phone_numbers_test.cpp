// The canonical number of a caller's entry, judged by its digits in each
// dial plan.
#include "bbsfiles/phone_numbers.h"

#include <gtest/gtest.h>

namespace bbsfiles {
namespace {

using Fault = NumberFault;

// Only the area codes are set, because a default NumberPlan is already North America's. Their
// order counts: with {"555", "666"} the entry 234-5678 becomes 5552345678, under the first code.
NumberPlan northAmerica(std::vector<std::string> areaCodes) {
  NumberPlan plan;
  plan.areaCodes = std::move(areaCodes);
  return plan;
}

struct Case {
  const char* entry;
  // Held by reference, so a plan must outlive the table that names it; the tests declare their
  // plans as locals ahead of the table.
  const NumberPlan& plan;
  Fault fault;
  // Empty for a refused entry, except in one notValid row of the last test, which still carries
  // the digits that were read.
  const char* canonical;
};

void expectJudged(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The quotes make leading blanks visible in a failure message, as in " 0 555 234 5678".
    SCOPED_TRACE(std::string("'") + c.entry + "'");
    const ChosenNumber judged = judgeChosenNumber(c.entry, c.plan);
    EXPECT_EQ(judged.fault, c.fault);
    // Compared after a refusal too, so a faulty entry that leaves unexpected digits behind fails
    // the test.
    EXPECT_EQ(judged.canonical, c.canonical);
  }
}

// The rows also fix which fault wins. "(1)555-234-5678" has eleven digits but is refused for its
// leading 1, not for its length, while "555-1-234-5678", also eleven, starts with an allowed digit
// and fails on length.
TEST(PhoneNumbers, NorthAmericanNumbersAreSevenOrTenDigits) {
  const NumberPlan own = northAmerica({"555", "666"});
  const NumberPlan none = northAmerica({});
  const NumberPlan odd = northAmerica({"55"});  // no three-digit own area code
  expectJudged({
      {"555-123-4567", own, Fault::none, "5551234567"},
      {"234-5678", own, Fault::none, "5552345678"},
      {"234-5678", none, Fault::none, "2345678"},
      {"234-5678", odd, Fault::none, "2345678"},
      {"(666) 234 5678", own, Fault::none, "6662345678"},
      {"(1)555-234-5678", own, Fault::forbiddenFirstDigit, ""},
      {" 0 555 234 5678", own, Fault::forbiddenFirstDigit, ""},
      {"555-1-234-5678", own, Fault::notSevenOrTen, ""},
      {"911", own, Fault::notSevenOrTen, ""},
      {"555 234 567", own, Fault::notSevenOrTen, ""},
      {"555-CALL-NOW", own, Fault::notDigits, ""},
      {"+1 555 234 5678", own, Fault::forbiddenFirstDigit, ""},
      {"+555 234 5678", own, Fault::notDigits, ""},
      {"(  ) -", own, Fault::notDigits, ""},
  });
}

NumberPlan dialPlan(const char* trunk, std::vector<std::string> areaCodes) {
  NumberPlan plan;
  // An empty trunk prefix selects the closed kind. The first character is read directly, so trunk
  // must not be null. The region stays unset here; countryPlan adds it.
  plan.kind = *trunk ? NumberPlan::Kind::trunk : NumberPlan::Kind::closed;
  plan.trunkPrefix = trunk;
  plan.intlPrefix = "00";
  plan.countryCode = "49";
  plan.areaCodes = std::move(areaCodes);
  return plan;
}

// With trunk 0 and area code 30, the local 1234567 gains both and becomes 0301234567. "+49 (0)30
// 1234567" gives the same result, so a trunk digit written after the country code is not doubled.
// The closed plan adds nothing: +49 30 1234567 just loses its country code and becomes 301234567.
TEST(PhoneNumbers, UnderAPlanNumbersAreTakenInTheirNationalForm) {
  const NumberPlan berlin = dialPlan("0", {"30"});
  const NumberPlan noArea = dialPlan("0", {});
  const NumberPlan closed = dialPlan("", {"30"});  // an area code means nothing there
  expectJudged({
      {"030 1234567", berlin, Fault::none, "0301234567"},
      {"1234567", berlin, Fault::none, "0301234567"},
      {"+49 30 1234567", berlin, Fault::none, "0301234567"},
      {"+49 (0)30 1234567", berlin, Fault::none, "0301234567"},
      {" +49 89 1234567", berlin, Fault::none, "0891234567"},
      {"1234567", noArea, Fault::none, "1234567"},
      {"0 +49 30 1234567", berlin, Fault::notDigits, ""},
      {"+49 30 1234567", closed, Fault::none, "301234567"},
      {"0301234567", closed, Fault::none, "0301234567"},
      {"+33 1 23 45 67 89", berlin, Fault::international, ""},
      {"00 33 123456789", berlin, Fault::international, ""},
      {"1122", berlin, Fault::tooShort, ""},
      {"12345678901", berlin, Fault::tooLong, ""},
      {"0301234567890", berlin, Fault::tooLong, ""},
  });
}

TEST(PhoneNumbers, UnderAPlanWithoutTheOwnAreaCodeALocalNumberMayBeAnyAreas) {
  const NumberPlan berlin = dialPlan("0", {"30"});
  const NumberPlan noArea = dialPlan("0", {});
  EXPECT_TRUE(ChosenLine("0301234567", berlin).sameLine(storedLine("030/123 45 67", berlin)));
  EXPECT_TRUE(ChosenLine("0301234567", berlin).sameLine(storedLine("1234567", berlin)));
  // The own area code completes the stored 1234567 to 0301234567, so it cannot be the 089 line.
  // Without an own area code, as in the next check, it can.
  EXPECT_FALSE(ChosenLine("0891234567", berlin).sameLine(storedLine("1234567", berlin)));
  EXPECT_TRUE(ChosenLine("0891234567", noArea).sameLine(storedLine("1234567", noArea)));
  EXPECT_TRUE(ChosenLine("1234567", noArea).sameLine(storedLine("+49 89 1234567", noArea)));
  // The digits after the country code agree, but a foreign number must not match a domestic line.
  EXPECT_FALSE(ChosenLine("0301234567", berlin).sameLine(storedLine("+44 30 1234567", berlin)));
  // Too few digits to name a line, so the result is empty.
  EXPECT_EQ(storedLine("112", berlin), "");
}

// A plan in a country the library knows, with its own prefixes.
NumberPlan countryPlan(const char* trunk, const char* intl, const char* code, const char* region,
                       std::vector<std::string> areaCodes) {
  // dialPlan fills in German prefixes first; the lines below must replace them after the call.
  NumberPlan plan = dialPlan(trunk, std::move(areaCodes));
  plan.intlPrefix = intl;
  plan.countryCode = code;
  plan.region = region;
  return plan;
}

// Every form a record or a bad-number entry may write the chosen line in
// is that line, and ends with its last four digits (so a scan may pass
// over records by them); numbers of other lines with the same ending are
// not.
TEST(PhoneNumbers, InACountryEveryFormOfALineIsThatLine) {
  const NumberPlan berlin = countryPlan("0", "00", "49", "DE", {"30"});
  // No trunk prefix is given, so the leading 0 of 0123456789 counts as part of the number itself.
  const NumberPlan paris = countryPlan("", "00", "33", "FR", {});
  const NumberPlan sydney = countryPlan("0", "0011", "61", "AU", {"2"});
  // A mobile number here has two spellings: 15 after the area code at home, 9 before it from
  // abroad. So 011 15 2345 6789 and +54 9 11 2345 6789 are one line, while +54 11 2345 6789 is
  // another.
  const NumberPlan buenosAires = countryPlan("0", "00", "54", "AR", {"11"});
  struct Case {
    const NumberPlan& plan;
    std::string canonical;
    std::vector<std::string> forms;
    std::vector<std::string> others;
  };
  const std::vector<Case> cases{
      {berlin,
       "0301234567",
       {"030 1234567", "1234567", "+49 30 1234567", "0049 30 1234567", "+49 (0)30 123 4567"},
       {"0891234567", "+44 30 1234567", "301234567", "00301234567"}},
      // A short local number of a small exchange, written as it is dialled.
      {berlin, "0301234", {"1234", "030 1234", "+49 30 1234"}, {"0891234", "01234", "234"}},
      {paris,
       "0123456789",
       {"01 23 45 67 89", "+33 1 23 45 67 89", "0033 123456789", "123456789"},
       {"0223456789", "+44 123456789"}},
      {sydney,
       "1300123456",
       {"1300 123 456", "+61 1300 123 456", "0011 61 1300123456", "021300123456"},
       {"0291300123456", "0213123456"}},
      {buenosAires,
       "0111523456789",
       {"011 15 2345 6789", "111523456789", "+54 9 11 2345 6789", "00 54 9 11 23456789",
        "1523456789"},
       {"01123456789", "23456789", "+54 11 2345 6789"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.canonical);
    // The first form must be one a caller may enter; the rest are only read as stored numbers.
    EXPECT_EQ(judgeChosenNumber(c.forms.front(), c.plan).canonical, c.canonical);
    for (const std::string& form : c.forms) {
      SCOPED_TRACE(form);
      const std::string stored = storedLine(form, c.plan);
      EXPECT_TRUE(ChosenLine(c.canonical, c.plan).sameLine(stored));
      // The canonical number needs at least four digits, or the subtraction wraps and substr
      // throws. For 0301234 the ending is 1234, the whole of its shortest form.
      EXPECT_TRUE(stored.ends_with(c.canonical.substr(c.canonical.size() - 4)));
    }
    for (const std::string& other : c.others) {
      SCOPED_TRACE(other);
      // 301234567 fails for Berlin because, without the trunk 0, it reads as a local number inside
      // area 30, not as 030 1234567.
      EXPECT_FALSE(ChosenLine(c.canonical, c.plan).sameLine(storedLine(other, c.plan)));
    }
  }
}

TEST(PhoneNumbers, InACountryAnEntryMustBeAValidNumberOfIt) {
  const NumberPlan berlin = countryPlan("0", "00", "49", "DE", {"30"});
  // Rome's leading 0 belongs to the number, so 06 1234 5678 is accepted while +39 6 1234 5678,
  // which drops it, is refused.
  const NumberPlan rome = countryPlan("", "00", "39", "IT", {});
  const NumberPlan buenosAires = countryPlan("0", "00", "54", "AR", {"11"});
  expectJudged({
      {"030.123.4567", berlin, Fault::none, "0301234567"},
      {"1234", berlin, Fault::none, "0301234"},
      // Without the trunk prefix a number is a local one.
      {"89 1234567", berlin, Fault::none, "030891234567"},
      {"030 0000", berlin, Fault::notLocal, ""},
      {"030 00", berlin, Fault::notValid, ""},
      {"0800 1234567890", berlin, Fault::tooLong, ""},
      {"+49 15", berlin, Fault::tooShort, ""},
      {"06 1234 5678", rome, Fault::none, "0612345678"},
      // Not valid, refused; the canonical is what its digits alone read as.
      {"+39 6 1234 5678", rome, Fault::notValid, "612345678"},
      {"15 2345 6789", buenosAires, Fault::none, "0111523456789"},
  });
}

}  // namespace
}  // namespace bbsfiles
