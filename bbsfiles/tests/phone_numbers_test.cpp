// The canonical number of a caller's entry, judged by its digits in each
// dial plan.
#include "bbsfiles/phone_numbers.h"

#include <gtest/gtest.h>

namespace bbsfiles {
namespace {

using Fault = NumberFault;

// Sets only the area codes; the kind and the prefixes keep the defaults of NumberPlan, which these
// tests use as the North American plan.
NumberPlan northAmerica(std::vector<std::string> areaCodes) {
  NumberPlan plan;
  plan.areaCodes = std::move(areaCodes);
  return plan;
}

// The plan is held by reference, so each test keeps its plans in named locals that outlive the
// call to expectJudged.
struct Case {
  const char* entry;
  const NumberPlan& plan;
  Fault fault;
  const char* canonical;
};

void expectJudged(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The quotes make leading blanks in an entry visible in a failure message.
    SCOPED_TRACE(std::string("'") + c.entry + "'");
    const ChosenNumber judged = judgeChosenNumber(c.entry, c.plan);
    EXPECT_EQ(judged.fault, c.fault);
    EXPECT_EQ(judged.canonical, c.canonical);
  }
}

TEST(PhoneNumbers, NorthAmericanNumbersAreSevenOrTenDigits) {
  // A seven-digit entry gets the first code of the list, 555; a ten-digit one keeps the code it
  // was typed with, such as 666.
  const NumberPlan own = northAmerica({"555", "666"});
  const NumberPlan none = northAmerica({});
  const NumberPlan odd = northAmerica({"55"});  // no three-digit own area code
  // The first digit is judged before the count: "(1)555-234-5678" has eleven digits but fails for
  // its leading 1, while "555-1-234-5678", also eleven, fails for its length.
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
  // An empty trunk prefix selects the closed kind. The prefix is dereferenced here, so it must not
  // be null.
  plan.kind = *trunk ? NumberPlan::Kind::trunk : NumberPlan::Kind::closed;
  plan.trunkPrefix = trunk;
  plan.intlPrefix = "00";
  plan.countryCode = "49";
  plan.areaCodes = std::move(areaCodes);
  return plan;
}

TEST(PhoneNumbers, UnderAPlanNumbersAreTakenInTheirNationalForm) {
  const NumberPlan berlin = dialPlan("0", {"30"});
  const NumberPlan noArea = dialPlan("0", {});
  const NumberPlan closed = dialPlan("", {"30"});  // an area code means nothing there
  // With trunk 0 and area 30, "1234567" becomes 0 + 30 + 1234567. A leading +49 is replaced by the
  // trunk prefix, and a "(0)" typed after it is not doubled. The closed plan drops +49 and adds
  // nothing.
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
  EXPECT_TRUE(sameLine("0301234567", storedLine("030/123 45 67", berlin), berlin));
  EXPECT_TRUE(sameLine("0301234567", storedLine("1234567", berlin), berlin));
  // With an own area code the stored local number is completed to 0301234567, so it no longer
  // matches a line in area 89.
  EXPECT_FALSE(sameLine("0891234567", storedLine("1234567", berlin), berlin));
  // Without one the stored number stays at seven digits and matches a longer number that ends in
  // them; the next check has the short number on the chosen side.
  EXPECT_TRUE(sameLine("0891234567", storedLine("1234567", noArea), noArea));
  EXPECT_TRUE(sameLine("1234567", storedLine("+49 89 1234567", noArea), noArea));
  // The digits after the country code agree, but 44 is not the plan's 49, so it is another line.
  EXPECT_FALSE(sameLine("0301234567", storedLine("+44 30 1234567", berlin), berlin));
  EXPECT_EQ(storedLine("112", berlin), "");
}

}  // namespace
}  // namespace bbsfiles
