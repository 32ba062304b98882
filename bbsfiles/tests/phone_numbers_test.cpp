// The canonical number of a caller's entry, judged by its digits in each
// dial plan.
#include "bbsfiles/phone_numbers.h"

#include <gtest/gtest.h>

namespace bbsfiles {
namespace {

using Fault = NumberFault;

NumberPlan northAmerica(std::vector<std::string> areaCodes) {
  NumberPlan plan;
  plan.areaCodes = std::move(areaCodes);
  return plan;
}

struct Case {
  const char* entry;
  const NumberPlan& plan;
  Fault fault;
  const char* canonical;
};

void expectJudged(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.entry + "'");
    const ChosenNumber judged = judgeChosenNumber(c.entry, c.plan);
    EXPECT_EQ(judged.fault, c.fault);
    EXPECT_EQ(judged.canonical, c.canonical);
  }
}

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

}  // namespace
}  // namespace bbsfiles
